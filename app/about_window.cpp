// SPDX-License-Identifier: MIT
#include "app/about_window.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/outer_size.h"

// The images live in a static library, whose resource registration the linker may drop;
// Q_INIT_RESOURCE must be used outside any namespace.
static void register_about_images() { Q_INIT_RESOURCE(about_images); }

namespace torvane::app {
namespace {

QString utf8(const char* text) { return QString::fromUtf8(text); }

// Five lines, one under the other; the last one is a fixed notice.
constexpr const char* kLines[] = {
    "Torvane 课程视频地址解析工具 1.0",
    "程序编写：Torvane 开发组",
    "官方网站：https://torvane.example.org",
    "Torvane 学习工具系列之一，请勿用于任何商业用途",
    "请支持正版，软件仅供学习研究使用 下载后请24小时内删除",
};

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
  setObjectName(utf8("关于"));
  setWindowTitle(utf8("关于"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  new OuterSizeKeeper(*this, kOuterSize);

  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  setPalette(colours);
  setAutoFillBackground(true);

  picture_box("图片框1", QStringLiteral(":/about/torvane_banner.jpg"), QRect(8, 8, 192, 56), this);
  QLabel* badge = picture_box("图片框2", QStringLiteral(":/about/torvane_badge.png"),
                              QRect(200, 8, 184, 56), this);
  badge->setAutoFillBackground(true);
  badge->setPalette(colours);

  QStringList lines;
  for (const char* line : kLines) lines << utf8(line);
  auto* credits = new QLabel(lines.join(QLatin1Char('\n')), this);
  credits->setObjectName(utf8("透明标签1"));
  credits->setGeometry(8, 80, 360, 88);
  credits->setWordWrap(true);
  credits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  credits->setAttribute(Qt::WA_TranslucentBackground);
  credits->setAutoFillBackground(false);
  QPalette white = credits->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  credits->setPalette(white);

  auto* ok = new QPushButton(utf8("确定(&O)"), this);
  ok->setObjectName(utf8("按钮1"));
  ok->setGeometry(312, 152, 72, 24);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutWindow::open(QWidget* owner) {
  AboutWindow window(owner);
  window.exec();
}

}  // namespace torvane::app
