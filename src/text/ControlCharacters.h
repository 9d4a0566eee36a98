#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tessra {

// Control characters in a message (a NUL, a bell, an escape) have no picture: the console would
// draw a box, and a log file would take the raw byte, which cuts the line short for many readers
// or, for CR and LF, makes up lines of its own. Both show each of them as a backslash, "x" and
// two upper-case hexadecimal digits: NUL is "\x00".

// The text with every control character (U+0000..U+001F, U+007F..U+009F) escaped; the text
// itself when it has none.
QString EscapeControlCharacters(const QString& text);

// The bytes with every control byte (00..1F, 7F) escaped except the tab, which a text file
// shows as it is. Other bytes stay as they are, so UTF-8 passes unchanged.
QByteArray EscapeControlBytes(const QByteArray& bytes);

} // namespace tessra
