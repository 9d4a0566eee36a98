#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "common/Trace.h"
#include "engine/Bytes.h"

namespace tessra {

// The one home of every conversion between wire bytes (TBytes) and Qt's text and byte
// types. Each name says which encoding it means, because they are not interchangeable:
// names and passwords are UTF-8, a registry value that fits in one byte a character is
// Latin-1, and a payload is copied unchanged. Chat text for display goes through
// DecodeChatBytes/EncodeChatBytes (display/ChatTextCodec.h), which also repair text a
// code page has damaged.

// UTF-8 bytes as text; a sequence that is not UTF-8 becomes U+FFFD.
inline QString Utf8Text(const TBytes& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline TBytes Utf8Bytes(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return TBytes(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// One byte a character: every byte value maps to the code point of the same number.
inline QString Latin1Text(const TBytes& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Only for text that fits: a character above U+00FF becomes '?'.
inline TBytes Latin1Bytes(const QString& text) {
  const QByteArray latin1 = text.toLatin1();
  return TBytes(latin1.constData(), static_cast<size_t>(latin1.size()));
}

// The same bytes, copied unchanged (embedded zero bytes included).
inline TBytes RawBytes(QByteArrayView bytes) {
  return TBytes(bytes.data(), static_cast<size_t>(bytes.size()));
}

inline QByteArray RawByteArray(const TBytes& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline QByteArrayView ByteView(const TBytes& bytes) {
  return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A name for the trace: UTF-8, in quotes.
inline QString QuotedUtf8(const TBytes& bytes) {
  return Quoted(Utf8Text(bytes));
}

} // namespace tessra
