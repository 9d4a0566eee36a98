/*
 * Gives elements value semantics, although link texts live in a separate allocation. The copy
 * constructor duplicates that allocation, so copies never share params or hint. Copy assignment
 * builds a full copy first, then moves it in.
 */
#include "console/MessageElement.h"

namespace tessra {

TMessageElement::TMessageElement(const TMessageElement& other)
    : Line(other.Line), Text(other.Text), Value(other.Value), SizeStep(other.SizeStep),
      Row(other.Row), Width(other.Width), Height(other.Height), Color(other.Color),
      Background(other.Background), Kind(other.Kind), Style(other.Style), Blink(other.Blink),
      Selected(other.Selected), NoSelect(other.NoSelect), NotURL(other.NotURL),
      Effect(other.Effect), HoverEffect(other.HoverEffect),
      LinkTexts(other.LinkTexts ? std::make_unique<TLinkTexts>(*other.LinkTexts) : nullptr) {}

TMessageElement& TMessageElement::operator=(const TMessageElement& other) {
  if (this != &other) {
    // If the copy throws, *this is left unchanged.
    TMessageElement copy(other);
    *this = std::move(copy);
  }
  return *this;
}

const QString& TMessageElement::Params() const {
  // A static empty string lets the reference returned stay valid when an element has no link
  // texts.
  static const QString kEmpty;
  return LinkTexts ? LinkTexts->Params : kEmpty;
}

const QString& TMessageElement::Hint() const {
  static const QString kEmpty;
  return LinkTexts ? LinkTexts->Hint : kEmpty;
}

void TMessageElement::SetLinkTexts(QString params, QString hint) {
  // When both texts are empty the allocation is freed, so non-link elements carry none.
  if (params.isEmpty() && hint.isEmpty()) {
    LinkTexts.reset();
    return;
  }
  LinkTexts = std::make_unique<TLinkTexts>(TLinkTexts{std::move(params), std::move(hint)});
}

} // namespace tessra
