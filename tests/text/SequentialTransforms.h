#pragma once

#include <optional>

#include <QByteArrayView>
#include <QColor>
#include <QString>

// The received-text transforms done the slow, plain way, one replacement pass per table entry,
// kept for the tests only: the fast scans must give exactly the same text.
namespace tessra::sequential {

QString ProtectSpecials(const QString& text);
QString InsertEmoticons(const QString& text);
QString RestoreSpecials(const QString& text);
QString AdaptColors(const QString& text, const std::optional<QColor>& messageColor,
                    const std::optional<QColor>& backgroundColor);
// ReplaceLiterals without reference parsers.
QString ReplaceLiterals(QByteArrayView received, const std::optional<QColor>& messageColor,
                        const std::optional<QColor>& backgroundColor, bool parseEmoticons);

} // namespace tessra::sequential
