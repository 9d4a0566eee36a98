#pragma once

#include <filesystem>
#include <functional>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace tessra::test {

// A file of the RTF fixtures (tests/references/fixtures/rtf).
inline QByteArray RtfFixture(const char* name) {
  const auto path = std::filesystem::path(TESSRA_REFERENCES_FIXTURES) / "rtf" / name;
  QFile file(QString::fromStdString(path.string()));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll();
}

// How a character looks apart from its size: "fg=#rrggbb bg=#rrggbb b i u s", each part only
// when set.
inline QStringList StyleParts(const QTextCharFormat& format) {
  QStringList parts;
  if (format.hasProperty(QTextFormat::ForegroundBrush) &&
      format.foreground().style() != Qt::NoBrush) {
    parts << "fg=" + format.foreground().color().name();
  }
  if (format.hasProperty(QTextFormat::BackgroundBrush) &&
      format.background().style() != Qt::NoBrush) {
    parts << "bg=" + format.background().color().name();
  }
  if (format.fontWeight() >= QFont::DemiBold) {
    parts << "b";
  }
  if (format.fontItalic()) {
    parts << "i";
  }
  if (format.fontUnderline()) {
    parts << "u";
  }
  if (format.fontStrikeOut()) {
    parts << "s";
  }
  return parts;
}

// The document as runs of equally looking text: "<look>text<look>text|<look>text", "|" between
// paragraphs. A paragraph's first run is marked unless its look equals `before`.
inline QString DescribeRuns(const QTextDocument& document,
                            const std::function<QString(const QTextCharFormat&)>& look,
                            const QString& before) {
  QString out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin()) {
      out += u'|';
    }
    QString last = before;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QString current = look(it.fragment().charFormat());
      if (current != last) {
        out += "<" + current + ">";
        last = current;
      }
      out += it.fragment().text();
    }
  }
  return out;
}

} // namespace tessra::test
