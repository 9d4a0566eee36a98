#include "console/LineLayout.h"

#include <algorithm>
#include <optional>

#include <QFontMetrics>

namespace tessra {

namespace {

// One walk over a line's elements, left to right, keeping the pen and the font as they change.
// Boxes are placed on row numbers first; their y follows once every row's height is known.
class TLineLayouter {
public:
  TLineLayouter(TMessageNode& line, const TLineLayoutOptions& options,
                const TLineLayoutState& state, TTextSizeCache& sizes)
      : Line(line), Elements(line.Elements()), Options(options), State(state),
        Sizes(sizes), Canvas{options.TextFont.Font, options.TextFont.Color, QColor()} {}

  TLineLayoutResult Run();

private:
  struct TCanvas {
    QFont Font;
    QColor Color;
    QColor Brush; // invalid: the console's background
  };

  void Place(std::size_t index);
  void Apply(std::size_t index);
  void PlaceText(std::size_t index);
  void PlaceImage(std::size_t index);
  void PlaceColumn(std::size_t index);
  void PlaceRule(std::size_t index);
  void ApplyStyle(const TNodeElement& element);
  void StartLink(std::size_t index);
  void EndLink();
  void StartFont(const TNodeElement& element);
  void PopCanvas();

  QString TextOf(const TNodeElement& element) const;
  void EnsureRow(int row);
  void Account(int height);
  void NewRow();
  void SetFont(const QFont& font);
  void ApplyChatFont(const TChatFont& font);
  const QFontMetrics& Metrics();
  void Measure(TNodeElement& element, const QString& text);
  int WordWidth(std::size_t first);
  TLayoutBox& AddBox(TLayoutBoxKind kind, int width);
  int FontOfBox();
  void Finish();
  void BuildRuns();

  TMessageNode& Line;
  std::vector<TNodeElement>& Elements;
  const TLineLayoutOptions& Options;
  const TLineLayoutState& State;
  TTextSizeCache& Sizes;
  TLineLayoutResult Result;

  TCanvas Canvas;
  std::optional<QFontMetrics> FontMetrics;
  TTextSizeCache::TTable* FontSizes = nullptr;
  int FontSerial = 0;
  int ResolvedSerial = -1; // the serial Result.Fonts.back() was resolved for
  std::vector<TCanvas> CanvasStack;
  std::vector<int> IndentStack;
  std::vector<int> LinkStack;
  std::vector<int> BoxAscents; // the font ascent of each box, for its baseline
  std::vector<int> BoxFonts;   // the font of each text box, -1 for others
  std::vector<int> BoxLinks;   // the link each box lies in, -1 for none
  bool Pre = false;            // inside PRE: wrapped rows start where the row before started
  int Indent = 0;              // where a wrapped row starts
  int RowStart = 0;            // where the current row started
  int X = 0;                   // the pen
  int R = 0;                   // the current row
  std::size_t Index = 0;       // the element being placed
};

TLineLayoutResult TLineLayouter::Run() {
  Result.RowHeights.push_back(0);
  Result.ElementRows.assign(Elements.size(), -1);
  Indent = RowStart = X = Options.LeftMargin;
  if (Elements.empty()) {
    NewRow();
  }
  if (Options.Indent == itHanging) {
    Indent = Options.IndentAmount;
  }
  for (Index = 0; Index < Elements.size(); ++Index) {
    Place(Index);
  }
  Finish();
  return std::move(Result);
}

void TLineLayouter::Place(std::size_t index) {
  switch (Elements[index].Kind) {
  case ekText:
  case ekSpace:
  case ekTimestamp:
    PlaceText(index);
    break;
  case ekImage:
    PlaceImage(index);
    break;
  case ekColumn:
    PlaceColumn(index);
    break;
  case ekRule:
    PlaceRule(index);
    break;
  case ekBreak:
    NewRow();
    break;
  default:
    Apply(index);
    break;
  }
}

// The elements that take no place but change how the rest is placed and drawn.
void TLineLayouter::Apply(std::size_t index) {
  const TNodeElement& element = Elements[index];
  switch (element.Kind) {
  case ekStyleOn:
  case ekStyleOff:
    ApplyStyle(element);
    break;
  case ekIndentPush:
    IndentStack.push_back(Indent);
    Indent = X;
    break;
  case ekIndentPop:
    if (!IndentStack.empty()) {
      Indent = IndentStack.back();
      IndentStack.pop_back();
    }
    break;
  case ekLinkStart:
    StartLink(index);
    break;
  case ekLinkEnd:
    EndLink();
    break;
  case ekFontStart:
    StartFont(element);
    break;
  case ekFontEnd:
  case ekPreEnd:
    PopCanvas();
    Pre = Pre && element.Kind != ekPreEnd;
    break;
  case ekPreStart:
    CanvasStack.push_back(Canvas);
    ApplyChatFont(Options.PreFont);
    Pre = true;
    break;
  default:
    break;
  }
}

QString TLineLayouter::TextOf(const TNodeElement& element) const {
  if (element.Kind == ekText) {
    return Line.ElementText(element);
  }
  if (element.Kind == ekSpace) {
    return QStringLiteral(" ");
  }
  return State.Timestamp;
}

void TLineLayouter::PlaceText(std::size_t index) {
  TNodeElement& element = Elements[index];
  if (element.Kind == ekTimestamp && !Options.ShowTimestamps) {
    // An invisible time stamp is never measured, but still marks where it ends.
    if (Options.Indent == itTimestamp) {
      Indent = X;
    }
    return;
  }
  const QString text = TextOf(element);
  Measure(element, text);
  const int w = element.Width;
  const int h = element.Height;
  Account(h);
  // A long word kept in pieces moves to a new row as a whole when it fits there; one wider than
  // that stays where the pen is and breaks between its pieces.
  const int wrapWidth = element.Kind == ekText && !element.Joined() ? WordWidth(index) : w;
  if (X + wrapWidth >= Options.UsableWidth && wrapWidth < Options.UsableWidth) {
    NewRow();
    Account(h);
    if (element.Kind == ekSpace) {
      return; // a space that wrapped is not drawn
    }
  }
  TLayoutBox& box =
      AddBox(element.Kind == ekSpace ? TLayoutBoxKind::Space : TLayoutBoxKind::Text, w);
  box.Height = h;
  box.Text = text;
  BoxFonts.back() = FontOfBox();
  BoxAscents.back() = Metrics().ascent();
  X += w;
  if (element.Kind == ekTimestamp && Options.Indent == itTimestamp) {
    Indent = X;
  }
}

void TLineLayouter::PlaceImage(std::size_t index) {
  if (!Options.ImageSize.isValid()) {
    return;
  }
  TNodeElement& element = Elements[index];
  const int w = Options.ImageSize.width();
  const int h = Options.ImageSize.height();
  if (X + w >= Options.UsableWidth && w < Options.UsableWidth) {
    NewRow();
  }
  element.Width = std::max(w, 0);
  element.Height = static_cast<std::uint16_t>(std::clamp(h, 0, 0xFFFF));
  Account(h);
  TLayoutBox& box = AddBox(TLayoutBoxKind::Image, w);
  box.Height = h;
  box.Picture = element.Value();
  X += w;
}

void TLineLayouter::PlaceColumn(std::size_t index) {
  const int columnX = Elements[index].Value();
  if (columnX <= X) {
    return;
  }
  EnsureRow(R);
  TLayoutBox& box = AddBox(TLayoutBoxKind::Column, columnX - X);
  Account(0);
  if (X > Options.UsableWidth) {
    box.Filled = false;
    NewRow();
  } else {
    X = columnX;
  }
}

void TLineLayouter::PlaceRule(std::size_t index) {
  TNodeElement& element = Elements[index];
  // A rule always takes a row of its own. The current row ends first unless it holds nothing at
  // all (not even a measured height).
  if (R < static_cast<int>(Result.RowHeights.size())) {
    ++R;
  }
  const int end =
      (Options.UsableWidth - Indent) * std::clamp(element.Value(), 0, 100) / 100 + Indent;
  element.Height = 2;
  Account(2);
  Result.RowHeights[std::size_t(R)] = 2;
  X = Indent;
  TLayoutBox& box = AddBox(TLayoutBoxKind::Rule, end - Indent);
  box.Height = 1;
  ++R;
}

void TLineLayouter::ApplyStyle(const TNodeElement& element) {
  QFont font = Canvas.Font;
  const bool on = element.Kind == ekStyleOn;
  const std::uint8_t style = element.Style();
  if ((style & fsBold) != 0) {
    font.setBold(on);
  }
  if ((style & fsItalic) != 0) {
    font.setItalic(on);
  }
  if ((style & fsUnderline) != 0) {
    font.setUnderline(on);
  }
  SetFont(font);
}

void TLineLayouter::StartLink(std::size_t index) {
  LinkStack.push_back(static_cast<int>(index));
  CanvasStack.push_back(Canvas);
  const TNodeLink link = Line.Link(Elements[index]);
  if (State.HoveredLink == static_cast<int>(index)) {
    if (link.HoverEffect) {
      ApplyChatFont(Options.LinkHoverFont);
    }
  } else if (link.Effect) {
    ApplyChatFont(Options.LinkFont);
  }
}

void TLineLayouter::EndLink() {
  if (!LinkStack.empty()) {
    LinkStack.pop_back();
    PopCanvas();
  }
}

void TLineLayouter::StartFont(const TNodeElement& element) {
  CanvasStack.push_back(Canvas);
  const TNodeFont font = Line.Font(element);
  QFont changed = Canvas.Font;
  if (!font.Face.isEmpty()) {
    changed.setFamily(font.Face);
  }
  if (font.Size > 0) {
    changed.setPointSize(font.Size);
  }
  if (font.Step > 0) {
    const int size =
        changed.pointSize() > 0 ? changed.pointSize() : std::max(1, changed.pixelSize() * 3 / 4);
    changed.setPointSize(size + font.Step);
  }
  SetFont(changed);
  if (!font.Color.IsNone()) {
    Canvas.Color = font.Color.Resolve(Options.Palette);
  }
  if (!font.Background.IsNone()) {
    Canvas.Brush = font.Background.Resolve(Options.Palette);
  }
}

void TLineLayouter::PopCanvas() {
  if (CanvasStack.empty()) {
    return;
  }
  SetFont(CanvasStack.back().Font);
  Canvas.Color = CanvasStack.back().Color;
  Canvas.Brush = CanvasStack.back().Brush;
  CanvasStack.pop_back();
}

void TLineLayouter::EnsureRow(int row) {
  while (static_cast<int>(Result.RowHeights.size()) <= row) {
    Result.RowHeights.push_back(Options.DefaultRowHeight);
  }
}

void TLineLayouter::Account(int height) {
  EnsureRow(R);
  int& rowHeight = Result.RowHeights[std::size_t(R)];
  rowHeight = std::max(rowHeight, height);
  Result.ElementRows[Index] = R;
}

void TLineLayouter::NewRow() {
  EnsureRow(R);
  X = Pre ? RowStart : Indent;
  RowStart = X;
  ++R;
}

void TLineLayouter::SetFont(const QFont& font) {
  if (font.isCopyOf(Canvas.Font)) {
    return; // the same font again (a colour change, a link without a font of its own)
  }
  Canvas.Font = font;
  FontMetrics.reset();
  FontSizes = nullptr;
  ++FontSerial;
}

void TLineLayouter::ApplyChatFont(const TChatFont& font) {
  SetFont(font.Font);
  if (font.Color.isValid()) {
    Canvas.Color = font.Color;
  }
}

const QFontMetrics& TLineLayouter::Metrics() {
  if (!FontMetrics) {
    // Measure with the font the painter will draw with: QPainter resolves a font against its
    // device's font, so the metrics must as well, or attributes the console font leaves unset
    // (size, weight) would come from the widget when drawing but not when measuring.
    FontMetrics.emplace(Canvas.Font.resolve(Options.BaseFont), Options.Device);
  }
  return *FontMetrics;
}

void TLineLayouter::Measure(TNodeElement& element, const QString& text) {
  if (element.Width != 0 || element.Height != 0) {
    return;
  }
  QSize size;
  const bool cacheable = TTextSizeCache::Cacheable(text);
  if (cacheable) {
    if (FontSizes == nullptr) {
      FontSizes = &Sizes.For(Canvas.Font);
    }
    size = FontSizes->value(text);
  }
  if (size.isEmpty()) {
    const QFontMetrics& fm = Metrics();
    size = QSize(fm.horizontalAdvance(text), fm.height());
    if (cacheable) {
      TTextSizeCache::Keep(*FontSizes, text, size);
    }
  }
  element.Width = std::max(size.width(), 0);
  element.Height = static_cast<std::uint16_t>(std::clamp(size.height(), 0, 0xFFFF));
}

// The width of the word that starts at `first`: the element and the pieces joined to it, all in
// the canvas font (nothing comes between them that could change it).
int TLineLayouter::WordWidth(std::size_t first) {
  long long width = Elements[first].Width;
  for (std::size_t next = first + 1; next < Elements.size() && Elements[next].Joined(); ++next) {
    Measure(Elements[next], Line.ElementText(Elements[next]));
    width += Elements[next].Width;
  }
  return static_cast<int>(std::min<long long>(width, 1 << 30));
}

TLayoutBox& TLineLayouter::AddBox(TLayoutBoxKind kind, int width) {
  const TNodeElement& element = Elements[Index];
  TLayoutBox box;
  box.Kind = kind;
  box.Element = static_cast<int>(Index);
  box.Row = R;
  box.Rect = QRect(X, 0, width, 0);
  box.Color = Canvas.Color;
  box.Brush = Canvas.Brush;
  box.Blink = element.Blink();
  const bool linked =
      !LinkStack.empty() && kind != TLayoutBoxKind::Column && kind != TLayoutBoxKind::Rule;
  BoxLinks.push_back(linked ? LinkStack.back() : -1);
  Result.Boxes.push_back(std::move(box));
  BoxAscents.push_back(0);
  BoxFonts.push_back(-1);
  return Result.Boxes.back();
}

// The index into Result.Fonts of the canvas font, resolved once per font change.
int TLineLayouter::FontOfBox() {
  if (ResolvedSerial != FontSerial) {
    Result.Fonts.push_back(Canvas.Font.resolve(Options.BaseFont));
    ResolvedSerial = FontSerial;
  }
  return static_cast<int>(Result.Fonts.size()) - 1;
}

void TLineLayouter::Finish() {
  std::vector<int>& rows = Result.RowHeights;
  Result.RowTops.resize(rows.size());
  int top = 0;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    Result.RowTops[row] = top;
    top += rows[row];
  }
  Result.Height = top;
  for (std::size_t i = 0; i < Result.Boxes.size(); ++i) {
    TLayoutBox& box = Result.Boxes[i];
    const int rowTop = Result.RowTops[std::size_t(box.Row)];
    const int rowHeight = rows[std::size_t(box.Row)];
    const bool rule = box.Kind == TLayoutBoxKind::Rule;
    box.Rect = QRect(box.Rect.x(), rowTop, box.Rect.width(), rule ? 1 : rowHeight);
    if (BoxLinks[i] >= 0) {
      // Pictures are hit where they are drawn; words over the whole height of their row.
      const int height = box.Kind == TLayoutBoxKind::Image ? box.Height : rowHeight;
      Result.Links.push_back(
          TLinkRect{QRect(box.Rect.x(), rowTop, box.Rect.width(), height), BoxLinks[i]});
    }
  }
  BuildRuns();
}

void TLineLayouter::BuildRuns() {
  TLayoutRun* run = nullptr;
  for (std::size_t i = 0; i < Result.Boxes.size(); ++i) {
    TLayoutBox& box = Result.Boxes[i];
    if (box.Kind != TLayoutBoxKind::Text && box.Kind != TLayoutBoxKind::Space) {
      run = nullptr;
      continue;
    }
    const int baseline = box.Rect.bottom() + 1 - box.Height + BoxAscents[i];
    const int right = box.Rect.x() + box.Rect.width();
    if (run != nullptr && run->Right == box.Rect.x() && run->Baseline == baseline &&
        run->Font == BoxFonts[i] && run->Color == box.Color) {
      run->Text += box.Text;
      run->Right = right;
      run->EndBox = static_cast<int>(i) + 1;
    } else if (box.Kind == TLayoutBoxKind::Space) {
      run = nullptr; // a run starts with a word
    } else {
      Result.Runs.push_back(TLayoutRun{box.Text, box.Row, box.Rect.x(), right, baseline,
                                       BoxAscents[i], BoxFonts[i], box.Color, static_cast<int>(i),
                                       static_cast<int>(i) + 1});
      run = &Result.Runs.back();
    }
  }
}

} // namespace

TLineLayoutResult LayOutLine(TMessageNode& line, const TLineLayoutOptions& options,
                             const TLineLayoutState& state, TTextSizeCache& sizes) {
  return TLineLayouter(line, options, state, sizes).Run();
}

} // namespace tessra
