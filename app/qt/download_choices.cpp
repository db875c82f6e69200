// SPDX-License-Identifier: MIT
#include "app/qt/download_choices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>

#include "app/shell/window_texts.h"

namespace torvane::app::download_choices {
namespace {

// Each call opens a fresh QSettings under the same organisation and application names, so the
// first read below and every later write reach one store without a shared object.
QSettings user_settings() {
  return QSettings(QString::fromUtf8(kOrganisation), QString::fromUtf8(kApplication));
}

}  // namespace

// The Downloads location and the default folder name are joined with a forward slash; if Qt
// reports no writable Downloads location, the result is the slash and the folder name alone.
QString default_folder() {
  return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/') +
         QString::fromUtf8(window_texts::kDefaultFolderName);
}

void remember(const DownloadPage& page) {
  const QString folder_key = QString::fromUtf8(kFolderKey);
  const QString quality_key = QString::fromUtf8(kQualityKey);
  {
    const QSettings settings = user_settings();
    const QString folder = settings.value(folder_key).toString();
    // A missing or empty stored folder falls back to default_folder(); textChanged is connected
    // only after this block, so this first fill writes nothing back.
    page.folder_box->setText(folder.isEmpty() ? default_folder() : folder);
    bool is_number = false;
    const int quality = settings.value(quality_key).toInt(&is_number);
    // For example, with four quality items a stored 3 is taken, while 4, -1 or a value that is not
    // a number falls back to the default choice.
    const bool known = is_number && quality >= 0 && quality < page.quality_choice->count();
    page.quality_choice->setCurrentIndex(known ? quality : window_texts::kDefaultQualityChoice);
  }
  // Each change is written at once: closing the window ends the process without a goodbye.
  QObject::connect(page.folder_box, &QLineEdit::textChanged, page.folder_box,
                   [folder_key](const QString& folder) {
                     // The lambdas capture only their key, not `page`, so they keep working after
                     // the DownloadPage passed in is gone; each connection ends with the widget
                     // given as its context.
                     QSettings settings = user_settings();
                     settings.setValue(folder_key, folder);
                   });
  QObject::connect(page.quality_choice, &QComboBox::currentIndexChanged, page.quality_choice,
                   [quality_key](int quality) {
                     QSettings settings = user_settings();
                     settings.setValue(quality_key, quality);
                   });
}

}  // namespace torvane::app::download_choices
