// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/qt/about_window.h"
#include "tests/app/qt/app_test_support.h"

namespace torvane::testing {
namespace {

// What one opening of the About window showed.
struct AboutContent {
  QString title;
  QSize outer_size;
  bool fixed = false;
  bool modal = false;
  bool maximisable = true;
  QColor background;
  QColor badge_background;
  QSize banner_size;
  QSize badge_size;
  QStringList lines;
  QColor text_colour;
  QRect label_geometry;
  QString button;
  QRect button_geometry;
  bool main_window_blocked = false;

  bool operator==(const AboutContent&) const = default;
};

AboutContent read_about(QWidget* dialog, QWidget* main_window) {
  AboutContent content;
  content.title = dialog->windowTitle();
  content.outer_size = dialog->frameGeometry().size();
  content.fixed = dialog->minimumSize() == dialog->maximumSize();
  content.modal = dialog->isModal();
  content.maximisable = dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
  content.background = dialog->palette().color(QPalette::Window);
  const auto* banner = dialog->findChild<QLabel*>(utf8("图片框1"));
  const auto* badge = dialog->findChild<QLabel*>(utf8("图片框2"));
  const auto* credits = dialog->findChild<QLabel*>(utf8("透明标签1"));
  const auto* button = dialog->findChild<QPushButton*>(utf8("按钮1"));
  if (banner == nullptr || badge == nullptr || credits == nullptr || button == nullptr) {
    ADD_FAILURE() << "a control of the About window is missing";
    return content;
  }
  content.badge_background = badge->palette().color(QPalette::Window);
  content.banner_size = banner->pixmap().size();
  content.badge_size = badge->pixmap().size();
  content.lines = credits->text().split(QLatin1Char('\n'));
  content.text_colour = credits->palette().color(QPalette::WindowText);
  content.label_geometry = credits->geometry();
  content.button = button->text();
  content.button_geometry = button->geometry();
  // While the dialog is the active modal widget the main window takes no input.
  content.main_window_blocked =
      QApplication::activeModalWidget() == dialog && dialog->parentWidget() == main_window;
  return content;
}

// Opens the About window from the menu, reads it once it is up and closes it with its button.
AboutContent open_and_read(RunningShell& running) {
  AboutContent content;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    seen = true;
    content = read_about(dialog, &running.window());
    if (auto* ok = dialog->findChild<QPushButton*>(utf8("按钮1"))) ok->click();
  });
  trigger_action(&running.window(), "关于(&A)");  // returns when the dialog has closed
  EXPECT_TRUE(seen) << "no modal About window";
  return content;
}

TEST(AboutWindowTest, OpensTwiceWithTheSameContent) {
  RunningShell running;
  const AboutContent first = open_and_read(running);
  EXPECT_EQ(first.title, utf8("关于"));
  EXPECT_EQ(first.outer_size, QSize(400, 211));
  EXPECT_TRUE(first.fixed);
  EXPECT_TRUE(first.modal);
  EXPECT_FALSE(first.maximisable);
  EXPECT_EQ(first.background, QColor(70, 69, 67));
  EXPECT_EQ(first.badge_background, QColor(70, 69, 67));
  EXPECT_FALSE(first.banner_size.isEmpty());
  EXPECT_LE(first.banner_size.width(), 192);
  EXPECT_LE(first.banner_size.height(), 56);
  EXPECT_FALSE(first.badge_size.isEmpty());
  EXPECT_LE(first.badge_size.width(), 184);
  EXPECT_LE(first.badge_size.height(), 56);
  ASSERT_EQ(first.lines.size(), 5);
  EXPECT_TRUE(first.lines[0].contains(utf8("Torvane")));
  EXPECT_TRUE(first.lines[2].contains(utf8("example.org")));
  EXPECT_EQ(first.lines[4], utf8("请支持正版，软件仅供学习研究使用 下载后请24小时内删除"));
  EXPECT_EQ(first.text_colour, QColor(Qt::white));
  EXPECT_EQ(first.label_geometry, QRect(8, 80, 360, 88));
  EXPECT_EQ(first.button, utf8("确定(&O)"));
  EXPECT_EQ(first.button_geometry, QRect(312, 152, 72, 24));
  EXPECT_TRUE(first.main_window_blocked);

  const AboutContent second = open_and_read(running);
  EXPECT_EQ(second, first);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AboutWindowTest, StoredImagesHaveTheirSizesAndTheBadgeHasAlpha) {
  const app::AboutWindow window(nullptr);  // makes the stored images available
  const QImage banner(QStringLiteral(":/about/torvane_banner.jpg"));
  const QImage badge(QStringLiteral(":/about/torvane_badge.png"));
  EXPECT_EQ(banner.size(), QSize(276, 69));
  EXPECT_EQ(badge.size(), QSize(198, 78));
  EXPECT_TRUE(badge.hasAlphaChannel());
}

}  // namespace
}  // namespace torvane::testing
