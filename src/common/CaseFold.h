#pragma once

#include <QString>

namespace tessra {

// The text folded the way QString::compare with Qt::CaseInsensitive folds it (code point by code
// point, simple folding): two texts compare equal without case exactly when their folded forms
// are equal, so the folded form keys an index of names looked up without case.
inline QString CaseFolded(const QString& text) {
  QString folded;
  folded.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    const char32_t f = QChar::toCaseFolded(c);
    if (QChar::requiresSurrogates(f)) {
      folded.append(QChar(QChar::highSurrogate(f)));
      folded.append(QChar(QChar::lowSurrogate(f)));
    } else {
      folded.append(QChar(static_cast<char16_t>(f)));
    }
  }
  return folded;
}

} // namespace tessra
