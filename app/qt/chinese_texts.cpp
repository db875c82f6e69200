// SPDX-License-Identifier: MIT
#include "app/qt/chinese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace torvane::app {

bool load_chinese_qt_texts() {
  static bool loaded = false;
  if (loaded) return true;
  // Owned by the application, which keeps a pointer to it as long as it lives.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  loaded = QCoreApplication::installTranslator(translator);
  return loaded;
}

}  // namespace torvane::app
