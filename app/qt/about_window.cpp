// SPDX-License-Identifier: MIT
#include "app/qt/about_window.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/qt/outer_size.h"
#include "app/qt/window_boxes.h"

// The images live in a static library, whose resource registration the linker may drop;
// Q_INIT_RESOURCE must be used outside any namespace.
static void register_about_images() { Q_INIT_RESOURCE(about_images); }

namespace torvane::app {
namespace {

QLabel* picture_box(const char* name, const QString& resource, const QRect& box, QWidget* owner) {
  auto* label = new QLabel(owner);
  label->setObjectName(utf8(name));
  label->setGeometry(box);
  label->setAlignment(Qt::AlignCenter);
  // The stored images are larger than their boxes: scale down, keeping the proportions.
  label->setPixmap(
      QPixmap(resource).scaled(box.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return label;
}

}  // namespace

AboutWindow::AboutWindow(QWidget* owner) : QDialog(owner) {
  register_about_images();
  setObjectName(utf8(window_texts::kAboutCaption));
  setWindowTitle(utf8(window_texts::kAboutCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  new OuterSizeKeeper(*this, kOuterSize);

  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  setPalette(colours);
  setAutoFillBackground(true);

  picture_box("图片框1", QStringLiteral(":/about/torvane_banner.jpg"),
              box_rect(window_texts::kBannerBox), this);
  QLabel* badge = picture_box("图片框2", QStringLiteral(":/about/torvane_badge.png"),
                              box_rect(window_texts::kBadgeBox), this);
  badge->setAutoFillBackground(true);
  badge->setPalette(colours);

  QStringList lines;
  for (const char* line : window_texts::kCreditLines) lines << utf8(line);
  auto* credits = new QLabel(lines.join(QLatin1Char('\n')), this);
  credits->setObjectName(utf8("透明标签1"));
  credits->setGeometry(box_rect(window_texts::kCreditsBox));
  credits->setWordWrap(true);
  credits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  credits->setAttribute(Qt::WA_TranslucentBackground);
  credits->setAutoFillBackground(false);
  QPalette white = credits->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  credits->setPalette(white);

  auto* ok = new QPushButton(utf8(window_texts::kAboutOk), this);
  ok->setObjectName(utf8("按钮1"));
  ok->setGeometry(box_rect(window_texts::kAboutOkBox));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutWindow::open(QWidget* owner) {
  AboutWindow window(owner);
  window.exec();
}

}  // namespace torvane::app
