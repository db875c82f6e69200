// SPDX-License-Identifier: MIT
// Draws the two pictures of the About window: a 276x69 colour JPEG banner and a 198x78 PNG badge
// with an alpha channel. Run once; the program embeds the files it writes.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QString utf8(const char* text) { return QString::fromUtf8(text); }

QImage banner() {
  QImage image(276, 69, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 276, 69);
  sky.setColorAt(0, QColor(24, 92, 160));
  sky.setColorAt(1, QColor(18, 150, 136));
  painter.fillRect(image.rect(), sky);
  // Three stacked bars stand for a list of lessons.
  painter.setPen(Qt::NoPen);
  for (int bar = 0; bar < 3; ++bar) {
    painter.setBrush(QColor(255, 255, 255, 200 - 50 * bar));
    painter.drawRoundedRect(QRectF(12, 14 + 15 * bar, 44 - 8 * bar, 9), 3, 3);
  }
  QFont font(utf8("DejaVu Sans"));
  font.setPixelSize(34);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(66, 0, 204, 52), Qt::AlignLeft | Qt::AlignVCenter, utf8("Torvane"));
  font.setPixelSize(11);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(QRect(68, 46, 204, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   utf8("course address tool"));
  return image;
}

QImage badge() {
  QImage image(198, 78, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shield;
  shield.addRoundedRect(QRectF(4, 6, 190, 66), 18, 18);
  painter.fillPath(shield, QColor(238, 170, 40, 230));
  painter.setPen(QPen(QColor(255, 255, 255, 180), 2));
  painter.drawPath(shield);
  QFont font(utf8("DejaVu Sans"));
  font.setPixelSize(30);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(40, 40, 40));
  painter.drawText(QRect(4, 6, 190, 66), Qt::AlignCenter, utf8("Torvane"));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  const bool ok = banner().save(dir + utf8("/torvane_banner.jpg"), "JPEG", 80) &&
                  badge().save(dir + utf8("/torvane_badge.png"), "PNG");
  if (!ok) std::fprintf(stderr, "could not write the images\n");
  return ok ? 0 : 1;
}
