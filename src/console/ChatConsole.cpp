/*
 * A scrolling chat view that keeps lines newest to oldest and paints them from the bottom of the
 * viewport upward. The scroll offset counts pixels from the newest end, so 0 shows the newest line
 * at the bottom. Lines are laid out lazily for the current usable width. LinesHeight holds a
 * running sum of their heights, adjusted whenever a line is laid out, reset or removed. Every
 * change runs inside a BeginUpdate/EndUpdate pair, and the outermost EndUpdate repaints once and
 * reports added lines. Found ranges, hover and painter state keep pointers to lines, and
 * ForgetReferencesTo drops those pointers before a line is rewritten or freed.
 */
#include "console/ChatConsole.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace tessra {

namespace {

// The console's own event: one step of smooth scrolling waits in the event queue for it.
QEvent::Type SmoothStepEventType() {
  // The function-local static registers the type once, and every console shares it.
  static const auto kType = static_cast<QEvent::Type>(QEvent::registerEventType());
  return kType;
}

} // namespace

// A change to the link settings can change text widths, so every line's layout is dropped. A
// change to the scroll settings only needs the offset clamped to the new rules.
TChatConsole::TChatConsole(QWidget* parent)
    : QAbstractScrollArea(parent), LinkSettings([this] {
        InvalidateLayout();
        Repaint();
      }),
      ScrollSettings([this] {
        Scroller.Clamp();
        Repaint();
      }),
      Scroller(ScrollSettings), Hover(*this, *viewport()) {
  // PaintLines fills every pixel the lines leave, including the gaps between lines and the area
  // above the oldest line, so Qt need not clear the viewport first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::ArrowCursor);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  Layout.TextFont.Font = QWidget::font();
  Layout.TextFont.Color = palette().color(QPalette::Text);
  Background = palette().color(QPalette::Base);
  Layout.PreFont.Font = QGuiApplication::font();
  UrlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

  BlinkTimer.setInterval(500);
  connect(&BlinkTimer, &QTimer::timeout, this, [this] { BlinkTimerFired(); });
  BlinkTimer.start();

  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::actionTriggered, this, [this](int action) { ScrollBarAction(action); });
  connect(bar, &QScrollBar::sliderMoved, this, [this](int position) { ScrollBarMoved(position); });
  // The bar runs opposite to the offset: bar value = Maximum − offset. The released thumb position
  // is turned back into an offset, so the drag ends with the same smooth ScrollTo as other
  // requests.
  connect(bar, &QScrollBar::sliderReleased, this,
          [this] { ScrollTo(Scroller.Maximum() - verticalScrollBar()->sliderPosition()); });

  // SetEdge already repaints. SyncScrollBar sets the bar's range and steps for the initial size.
  SetEdge(etClient);
  resize(100, 80);
  SyncScrollBar();
}

TChatConsole::~TChatConsole() = default;

// ---- Lines -------------------------------------------------------------------------------

TMessageNode* TChatConsole::AddLine(const QString& text, TMessageNode* after, bool parseURLs) {
  // Parse before anything changes: a line the parser refuses leaves the console as it was.
  auto line = std::make_unique<TMessageNode>();
  std::vector<TMessageElement> elements =
      ParseMarkup(text, line.get(), WhitespaceMode, StampEmptyLines);
  if (parseURLs) {
    DetectURLs(elements, LinkSettings.AutoParseEffect(), LinkSettings.AutoParseHoverEffect());
  }
  line->Assign(elements);
  elements.clear();
  // Without KeepText the raw markup is dropped after parsing, and only the elements remain.
  if (KeepText) {
    line->Text = text;
  }
  line->SetTimestampMSecs(QDateTime::currentMSecsSinceEpoch());

  BeginUpdate();
  // The first line into an empty console puts the scroller back at its start before the line is
  // counted.
  if (Lines.Count() == 0) {
    Scroller.ShowTop();
  }
  TMessageNode* added = Lines.Insert(std::move(line), after);
  // A nullptr `after` appends at the newest end. Only such a line takes an armed marker or is
  // searched against the running query, because lines inserted elsewhere do not mark "new since".
  if (MarkerArmed && after == nullptr) {
    SetMarkerBefore(added);
  }
  if (!FindQuery.isEmpty() && after == nullptr) {
    FindInNewest(*added);
  }
  Dirty();
  Measure(*added);
  // The scroller is given the line's full share of the range, its height plus spacing.
  Scroller.LineAdded(added->Height + Spacing);
  // Trimming after the insert keeps the count at LineLimit. With a limit of 500, the 501st line
  // frees the oldest one.
  Trim();
  ++LinesAdded;
  EndUpdate();
  return added;
}

void TChatConsole::ReplaceLine(TMessageNode* line, const QString& text, bool updateTimestamp) {
  Q_ASSERT_X(line != nullptr, "TChatConsole::ReplaceLine", "no line given");
  if (line == nullptr) {
    return;
  }
  // A refused text keeps the line's old content.
  std::vector<TMessageElement> elements = ParseMarkup(text, line, WhitespaceMode, StampEmptyLines);
  BeginUpdate();
  // Hover, painter and found ranges refer to the old elements, so they are dropped before Assign
  // replaces them.
  ForgetReferencesTo(line);
  LinesHeight -= line->Height; // Assign forgets the height, Measure counts the new one
  line->Assign(elements);
  line->Text = KeepText ? text : QString();
  if (updateTimestamp) {
    line->SetTimestampMSecs(QDateTime::currentMSecsSinceEpoch());
  }
  Measure(*line);
  Dirty();
  EndUpdate();
}

void TChatConsole::DeleteLine(TMessageNode* line) {
  Q_ASSERT_X(line != nullptr, "TChatConsole::DeleteLine", "no line given");
  if (line == nullptr) {
    return;
  }
  BeginUpdate();
  Free(line);
  Dirty();
  EndUpdate();
}

void TChatConsole::Clear() {
  BeginUpdate();
  // Each line is freed one at a time through Free, so the marker, hover and found ranges are
  // cleared along with it.
  while (Lines.Newest() != nullptr) {
    Free(Lines.Newest());
  }
  Dirty();
  EndUpdate();
}

// References are dropped and the marker is cleared before the line leaves the list, and its height
// leaves LinesHeight, so the running sum matches the remaining lines.
void TChatConsole::Free(TMessageNode* line) {
  ForgetReferencesTo(line);
  if (line == Marker) {
    Marker = nullptr;
  }
  LinesHeight -= line->Height;
  Lines.Remove(line);
}

void TChatConsole::ForgetReferencesTo(const TMessageNode* line) {
  Hover.Forget(line);
  Painter.Forget(line);
  ForgetFound(line);
}

// Any placement disarms the marker, even placing it on the same line. Only an actual move triggers
// a repaint.
void TChatConsole::SetMarkerBefore(TMessageNode* line) {
  MarkerArmed = false;
  if (line != Marker) {
    Marker = line;
    viewport()->update();
  }
}

void TChatConsole::ClearMarker() {
  SetMarkerBefore(nullptr);
}

void TChatConsole::Trim() {
  // A LineLimit of 0 means no limit. Each dropped height is reported to the scroller, so a view
  // scrolled up can keep the lines it shows in place.
  if (!ScrollSettings.RemoveLinesWhileScrolledUp() && Scroller.Target() > 0) {
    return; // the user is reading older lines; a later line added at the bottom trims
  }
  while (LineLimit > 0 && Lines.Count() > LineLimit) {
    const int h = Lines.Oldest()->Height;
    Free(Lines.Oldest());
    Scroller.LineDropped(h);
    Dirty();
  }
}

// Calls nest. With BeginUpdate, three AddLine calls and then EndUpdate, one Repaint happens and
// OnTextAdded fires once with 3.
void TChatConsole::BeginUpdate() {
  ++UpdateCount;
}

void TChatConsole::EndUpdate() {
  Q_ASSERT_X(UpdateCount > 0, "TChatConsole::EndUpdate", "without BeginUpdate");
  if (UpdateCount <= 0) {
    return;
  }
  // Inner EndUpdate calls and pairs that changed nothing return here, and LinesAdded keeps
  // counting until the outermost dirty close.
  if (--UpdateCount > 0 || !IsDirty) {
    return;
  }
  // The layout, the offsets and the scroll bar are brought up to date at once; the painting
  // itself is left to Qt, which folds the lines of one pass of the event loop into one paint.
  Repaint();
  const int added = LinesAdded;
  LinesAdded = 0;
  if (added > 0 && OnTextAdded) {
    OnTextAdded(this, added, Scroller.ScrolledUp());
  }
}

// Drops cached sizes and every line's layout, so the height sum restarts at 0. Clearing
// LaidOutWidth makes the next UpdateScrollRange measure every line again. Used when fonts change.
void TChatConsole::InvalidateLayout() {
  Sizes.Clear();
  for (TMessageNode* line = Lines.Newest(); line != nullptr; line = line->Older) {
    line->ResetLayout();
  }
  LinesHeight = 0;
  LaidOutWidth.reset();
}

// Lighter than InvalidateLayout: sizes and heights are kept. A zero LayoutWidth only makes each
// line be laid out again the next time paint or UpdateScrollRange reaches it.
void TChatConsole::RelayoutAll() {
  for (TMessageNode* line = Lines.Newest(); line != nullptr; line = line->Older) {
    line->LayoutWidth = 0;
  }
  LaidOutWidth.reset();
}

// ---- Find ----------------------------------------------------------------------------------

int TChatConsole::Find(const QString& query, TSearchOptions options) {
  // The previous highlights and list go first, so an empty query leaves nothing found and returns
  // 0.
  ClearFind();
  if (query.isEmpty()) {
    return 0;
  }
  FindQuery = query;
  FindOptions = options;
  std::vector<int> starts;
  for (TMessageNode* line = Lines.Newest(); line != nullptr; line = line->Older) {
    // LineShownText fills starts with the text offset at which each element begins.
    const QString text = LineShownText(*line, &starts);
    // Lines are walked newest first, so Found is ordered newest line first. FindInNewest relies on
    // this order.
    AddFound(*line, starts, text, FindMatches({text}, query, options));
  }
  if (!Found.empty()) {
    CurrentFound = 0;
    ShowCurrentFound();
  }
  viewport()->update();
  return FoundCount();
}

void TChatConsole::AddFound(TMessageNode& line, const std::vector<int>& starts, const QString& text,
                            const std::vector<TSearchMatch>& matches) {
  std::vector<TNodeElement>& elements = line.Elements();
  for (const TSearchMatch& match : matches) {
    TFoundRange range{&line, -1, -1};
    for (std::size_t i = 0; i < elements.size(); ++i) {
      // Element i covers [starts[i], end). Empty elements are skipped. With starts {0,5,9}, text
      // length 12 and a match at 4 of length 3, elements 0 and 1 overlap it, giving First 0 and
      // End 2.
      const int end = i + 1 < starts.size() ? starts[i + 1] : static_cast<int>(text.size());
      if (end > starts[i] && starts[i] < match.Start + match.Length && end > match.Start) {
        elements[i].SetFound(true);
        range.First = range.First < 0 ? static_cast<int>(i) : range.First;
        range.End = static_cast<int>(i) + 1;
      }
    }
    // A match that touches no element, such as one made only of text outside the elements, is not
    // listed.
    if (range.First >= 0) {
      Found.push_back(range);
    }
  }
}

void TChatConsole::ClearFind() {
  for (TMessageNode* line = Lines.Newest(); line != nullptr; line = line->Older) {
    for (TNodeElement& element : line->Elements()) {
      element.SetFound(false);
    }
  }
  Found.clear();
  CurrentFound = -1;
  FindQuery.clear();
  viewport()->update();
}

void TChatConsole::FindInNewest(TMessageNode& line) {
  std::vector<int> starts;
  const QString text = LineShownText(line, &starts);
  std::vector<TFoundRange> older;
  // The new line's matches are built in an empty list and put in front of the older ones, keeping
  // the newest-first order.
  older.swap(Found);
  AddFound(line, starts, text, FindMatches({text}, FindQuery, FindOptions));
  const int added = FoundCount();
  Found.insert(Found.end(), older.begin(), older.end());
  if (added > 0) {
    // The current match keeps its words; with none yet, the newest becomes current, left where
    // it is rather than taking the view away from what the user reads.
    CurrentFound = CurrentFound < 0 ? 0 : CurrentFound + added;
    Q_EMIT FoundChanged();
  }
}

void TChatConsole::FindNext() {
  if (!Found.empty()) {
    // Wraps around. With 3 matches, next from 2 goes to 0, and previous from 0 gives (0 + 3 − 1) %
    // 3 = 2.
    CurrentFound = (CurrentFound + 1) % FoundCount();
    ShowCurrentFound();
  }
}

void TChatConsole::FindPrevious() {
  if (!Found.empty()) {
    CurrentFound = (CurrentFound + FoundCount() - 1) % FoundCount();
    ShowCurrentFound();
  }
}

TMessageNode* TChatConsole::CurrentFoundLine() const {
  return CurrentFound >= 0 ? Found[std::size_t(CurrentFound)].Line : nullptr;
}

void TChatConsole::ForgetFound(const TMessageNode* line) {
  // The current match stays on the same match when others go, or moves to the one after it.
  int kept = 0;
  int current = -1;
  // current records how many kept entries come before the current one. With matches [A,B,C,D],
  // current C and C's line removed, current stays 2, which is now D. If D was current and removed,
  // current is 3, which is clamped to 2, so C.
  for (int i = 0; i < FoundCount(); ++i) {
    if (i == CurrentFound) {
      current = kept;
    }
    if (Found[std::size_t(i)].Line != line) {
      Found[std::size_t(kept++)] = Found[std::size_t(i)];
    }
  }
  // When nothing was removed, CurrentFound and listeners are left alone.
  if (std::size_t(kept) == Found.size()) {
    return;
  }
  Found.resize(std::size_t(kept));
  CurrentFound = Found.empty() ? -1 : std::min(std::max(current, 0), kept - 1);
  Q_EMIT FoundChanged();
}

void TChatConsole::ShowCurrentFound() {
  viewport()->update();
  TMessageNode* line = CurrentFoundLine();
  const std::optional<int> top = LineTop(line, Scroller.Target());
  if (!top) {
    return;
  }
  const int viewHeight = viewport()->height();
  // A match whose line is fully visible is not scrolled to.
  if (*top >= 0 && *top + line->Height <= viewHeight) {
    return;
  }
  const int wanted = std::max(0, (viewHeight - line->Height) / 2);
  ScrollTo(std::clamp(Scroller.Target() + (wanted - *top), 0, Scroller.Maximum()));
}

// ---- Layout and painting ------------------------------------------------------------------

int TChatConsole::UsableWidth() const {
  return viewport()->width() - MarginRight;
}

int TChatConsole::DefaultRowHeight() const {
  // Two pixels of padding per row above the font's height.
  return QFontMetrics(Layout.TextFont.Font, viewport()).height() + 2;
}

std::vector<int> TChatConsole::ElementRows(TMessageNode& line) {
  return LayOut(line).ElementRows;
}

// Called for each line shown on each paint, so hover fonts and timestamps stay current.
// LinesHeight moves by the change in this line's height.
TLineLayoutResult TChatConsole::LayOut(TMessageNode& line) {
  // What the layout takes from the widget may have changed since the last line.
  Layout.UsableWidth = UsableWidth();
  Layout.DefaultRowHeight = DefaultRowHeight();
  Layout.LinkFont = LinkSettings.Font();
  Layout.LinkHoverFont = LinkSettings.HoverFont();
  Layout.ImageSize = Images.isNull() ? QSize() : Images->Size();
  Layout.BaseFont = viewport()->font();
  Layout.Palette = palette();
  Layout.Device = viewport();
  TLineLayoutState state;
  if (Layout.ShowTimestamps) {
    state.Timestamp = Stamps.Text(line);
  }
  state.HoveredLink = Hover.HoveredLinkOf(line);
  TLineLayoutResult layout = LayOutLine(line, Layout, state, Sizes);
  line.RowHeights.clear();
  for (int height : layout.RowHeights) {
    line.RowHeights.append(height);
  }
  LinesHeight += layout.Height - line.Height;
  line.Height = layout.Height;
  line.LayoutWidth = Layout.UsableWidth;
  // A line laid out for a width other than LaidOutWidth makes the next UpdateScrollRange check
  // every line again.
  if (LaidOutWidth != Layout.UsableWidth) {
    LaidOutWidth.reset(); // this line is laid out for another width than the others
  }
  return layout;
}

TLinePaintStyle TChatConsole::PaintStyle() const {
  TLinePaintStyle style;
  style.ViewWidth = viewport()->width();
  style.ViewHeight = viewport()->height();
  style.Background = Background;
  style.Highlight = palette().color(QPalette::Highlight);
  style.Found = QColor(255, 235, 120);
  style.CurrentFound = QColor(255, 165, 60);
  if (CurrentFound >= 0) {
    const TFoundRange& current = Found[std::size_t(CurrentFound)];
    style.CurrentLine = current.Line;
    style.CurrentFirst = current.First;
    style.CurrentEnd = current.End;
  }
  // Blinking text hides on every other timer tick, and only while the blink timer runs.
  style.BlinkHiding = BlinkTimer.isActive() && BlinkPhase;
  style.Images = Images.data();
  style.Device = viewport();
  return style;
}

void TChatConsole::PaintLines(QPainter* painter) {
  Scroller.Clamp();
  const int usable = UsableWidth();
  const TLinePaintStyle style = PaintStyle();
  int y = style.ViewHeight + Scroller.Offset();
  BlinkInView = false;
  Hover.ClearLinks();
  std::optional<int> markerTop;

  // Lines above the view are left alone: the scroll range is kept without them.
  for (TMessageNode* line = Lines.Newest(); line != nullptr && y > 0; line = line->Older) {
    if (line->Height == 0 || line->LayoutWidth != usable) {
      Measure(*line);
    }
    y -= line->Height;
    // Only lines overlapping the view are laid out and painted. With a null painter, links,
    // selection marks and blink state are still gathered.
    if (y < style.ViewHeight && y > -line->Height) {
      ShowLine(painter, *line, y, style);
    }
    if (line == Marker) {
      markerTop = y;
    }
    if (Spacing > 0) {
      if (painter != nullptr && y > 0 && y - Spacing < style.ViewHeight) {
        painter->fillRect(QRect(0, y - Spacing, style.ViewWidth, Spacing), Background);
      }
      y -= Spacing;
    }
  }
  // Content shorter than the view leaves a band above the oldest line that has to be filled here,
  // since the viewport is opaque.
  if (painter != nullptr && y > 0) {
    painter->fillRect(QRect(0, 0, style.ViewWidth, std::min(y, style.ViewHeight)), Background);
  }
  if (painter != nullptr && markerTop) {
    Painter.PaintMarker(*painter, *markerTop, style);
  }
  IsDirty = false;
  UpdateScrollRange();
  if (Lines.Newest() == nullptr && Hover.Line() != nullptr) {
    ForgetReferencesTo(Hover.Line());
  }
}

void TChatConsole::ShowLine(QPainter* painter, TMessageNode& line, int top,
                            const TLinePaintStyle& style) {
  const TLineLayoutResult layout = LayOut(line);
  Hover.AddLinks(line, layout, top, style.ViewHeight);
  Selection.Mark(line, layout, top);
  BlinkInView = BlinkInView || BlinksInView(layout, top);
  if (painter != nullptr) {
    Painter.Paint(*painter, line, layout, top, style);
  }
}

bool TChatConsole::BlinksInView(const TLineLayoutResult& layout, int top) const {
  const int viewHeight = viewport()->height();
  return std::any_of(layout.Boxes.begin(), layout.Boxes.end(), [&](const TLayoutBox& box) {
    const int y = top + box.Rect.top();
    return box.Blink && box.Kind != TLayoutBoxKind::Column && box.Kind != TLayoutBoxKind::Rule &&
           y < viewHeight && y + box.Rect.height() > 0;
  });
}

void TChatConsole::paintEvent(QPaintEvent* event) {
  Q_UNUSED(event);
  QPainter painter(viewport());
  Painter.BeginPaint();
  PaintLines(&painter);
  painter.end();
  Painter.EndPaint();
  // Each paint advances smooth scrolling by one step and posts at most one step event. That event
  // asks for the next paint, so scrolling goes on one step per paint until the scroller stops
  // moving.
  if (Scroller.Moving()) {
    SmoothStep();
  } else {
    Scroller.Rest();
  }
}

void TChatConsole::UpdateScrollRange() {
  // The lines' heights are summed as they are measured, added and dropped, so a new line costs
  // the same however many lines are kept; only a change of the width or of what the layout
  // depends on walks them all again.
  const int usable = UsableWidth();
  if (LaidOutWidth != usable) {
    for (TMessageNode* line = Lines.Newest(); line != nullptr; line = line->Older) {
      if (line->Height == 0 || line->LayoutWidth != usable) {
        Measure(*line);
      }
    }
    LaidOutWidth = usable;
  }
  // Summed in long long so many lines cannot overflow. The maximum leaves one row showing at the
  // top: 10 lines of 20 pixels with spacing 2 give 220, and with a row of 17 the maximum is 203.
  const long long total = LinesHeight + static_cast<long long>(Lines.Count()) * Spacing;
  Scroller.SetMaximum(
      static_cast<int>(std::clamp<long long>(total - DefaultRowHeight(), 0, 1LL << 30)));
  SyncScrollBar();
}

void TChatConsole::SyncScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  // The guard keeps ScrollBarAction and ScrollBarMoved from acting on the signals these setters
  // raise.
  SyncingScrollBar = true;
  bar->setRange(0, Scroller.Maximum());
  bar->setPageStep(std::max(1, viewport()->height()));
  bar->setSingleStep(std::max(1, DefaultRowHeight()));
  // The value is left alone while the user holds the thumb, so the thumb does not jump out from
  // under the pointer.
  if (!bar->isSliderDown()) {
    bar->setValue(Scroller.Maximum() - Scroller.Position());
  }
  bar->setEnabled(Scroller.Maximum() > 0);
  SyncingScrollBar = false;
}

void TChatConsole::Repaint() {
  UpdateScrollRange();
  viewport()->update();
}

void TChatConsole::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Repaint();
}

void TChatConsole::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    viewport()->update();
  } else if (event->type() == QEvent::FontChange) {
    // The widget font fills in what the console fonts leave unset.
    InvalidateLayout();
  }
}

void TChatConsole::scrollContentsBy(int dx, int dy) {
  // The console scrolls by its own offsets; the scroll bar only reports requests.
  Q_UNUSED(dx);
  Q_UNUSED(dy);
}

// ---- Scrolling ------------------------------------------------------------------------------

void TChatConsole::ScrollTo(int offset) {
  // Only a target the scroller accepts as new clears the passed marker, moves the bar and
  // repaints.
  const int before = Scroller.Target();
  if (Scroller.ScrollTo(offset)) {
    ClearMarkerScrolledPast(before);
    SyncScrollBar();
    viewport()->update();
  }
}

void TChatConsole::ScrollBy(int delta) {
  ScrollTo(ScrollPosition() + delta);
}

// Gives the target's top in viewport pixels at the given offset, measuring lines on the way. It
// gives nullopt for a null target or one not in the list, and clamps to ±2^30 so the result fits
// an int.
std::optional<int> TChatConsole::LineTop(const TMessageNode* target, int offset) {
  const int usable = UsableWidth();
  long long y = static_cast<long long>(viewport()->height()) + offset;
  for (TMessageNode* line = Lines.Newest(); line != nullptr && target != nullptr;
       line = line->Older) {
    if (line->Height == 0 || line->LayoutWidth != usable) {
      Measure(*line);
    }
    y -= line->Height;
    if (line == target) {
      return static_cast<int>(std::clamp<long long>(y, -(1LL << 30), 1LL << 30));
    }
    y -= Spacing;
  }
  return std::nullopt;
}

void TChatConsole::ClearMarkerScrolledPast(int before) {
  // Only a scroll towards newer lines passes the marker; lines arriving push it up without the
  // user having looked, and scrolling back to older lines is still searching for it.
  if (Marker == nullptr || Scroller.Target() >= before) {
    return;
  }
  const std::optional<int> was = MarkerTop(before);
  const std::optional<int> now = MarkerTop(Scroller.Target());
  // Cleared only when the marker's top goes from at or below the view's top edge to above it,
  // meaning the user scrolled it out of sight through the newer lines.
  if (was && now && *was >= 0 && *now < 0) {
    ClearMarker();
  }
}

void TChatConsole::SmoothStep() {
  Scroller.Step();
  // The next step runs from the event queue, one step per paint.
  if (!SmoothStepPosted) {
    SmoothStepPosted = true;
    QCoreApplication::postEvent(this, new QEvent(SmoothStepEventType()));
  }
}

// The offset a scroll bar action asks for, unclamped; none for actions the console leaves alone.
std::optional<int> TChatConsole::ScrollBarTarget(int action) const {
  const int row = DefaultRowHeight();
  const int page = viewport()->height();
  const int offset = Scroller.Offset();
  switch (action) {
  case QAbstractSlider::SliderSingleStepSub:
    // "Sub" moves the bar towards its minimum, which is the older lines, so the offset grows.
    return offset + row;
  case QAbstractSlider::SliderSingleStepAdd:
    return offset - row;
  case QAbstractSlider::SliderPageStepSub:
    return offset + page;
  case QAbstractSlider::SliderPageStepAdd:
    return offset - page;
  case QAbstractSlider::SliderToMinimum:
    return Scroller.Maximum();
  case QAbstractSlider::SliderToMaximum:
    return 0;
  case QAbstractSlider::SliderMove:
    if (verticalScrollBar()->isSliderDown()) {
      return std::nullopt; // thumb dragging is handled by ScrollBarMoved
    }
    return Scroller.Maximum() - verticalScrollBar()->sliderPosition();
  default:
    return std::nullopt;
  }
}

void TChatConsole::ScrollBarAction(int action) {
  if (SyncingScrollBar) {
    return;
  }
  const std::optional<int> offset = ScrollBarTarget(action);
  if (!offset) {
    return;
  }
  // The bar's own slider position is set under the guard to match the clamped target, so it never
  // shows a position the console refused.
  ScrollTo(std::clamp(*offset, 0, Scroller.Maximum()));
  SyncingScrollBar = true;
  verticalScrollBar()->setSliderPosition(Scroller.Maximum() - ScrollPosition());
  SyncingScrollBar = false;
}

void TChatConsole::ScrollBarMoved(int position) {
  if (SyncingScrollBar) {
    return;
  }
  const int before = Scroller.Target();
  // Dragging jumps straight to the position without smooth steps, so the view follows the thumb.
  Scroller.JumpTo(Scroller.Maximum() - position);
  ClearMarkerScrolledPast(before);
  viewport()->update();
}

void TChatConsole::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  bool handled = false;
  // A handler that sets handled takes the wheel over completely.
  if (OnMouseWheel) {
    OnMouseWheel(this, delta, handled);
  }
  if (!handled && delta != 0) {
    const QFont& font = Layout.TextFont.Font;
    // One 120-unit notch scrolls 3 × point size + 14 pixels. At 10 points, one notch up gives 44
    // pixels towards older lines. A font sized in pixels is converted at 3/4.
    const int size = font.pointSize() > 0 ? font.pointSize() : font.pixelSize() * 3 / 4;
    ScrollBy(static_cast<int>(std::lround(delta / 120.0 * (3 * size + 14))));
  }
  event->accept();
}

void TChatConsole::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only while a marker exists; otherwise it goes to the default handling.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && Marker != nullptr) {
    ClearMarker();
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool TChatConsole::event(QEvent* event) {
  if (event->type() == SmoothStepEventType()) {
    // Clearing the flag lets the paint this update causes post the next step.
    SmoothStepPosted = false;
    viewport()->update();
    return true;
  }
  return QAbstractScrollArea::event(event);
}

bool TChatConsole::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) {
    MouseLeave();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// ---- Links, selection, blinking -------------------------------------------------------------

void TChatConsole::MouseLeave() {
  SetHovered(nullptr, -1);
}

void TChatConsole::SetHovered(TMessageNode* line, int element) {
  TMessageNode* left = Hover.Line();
  if (Hover.Hover(line, element)) {
    HoverChanged(left);
  }
}

void TChatConsole::HoverChanged(TMessageNode* left) {
  // The hover font may differ in size from the link font: both lines are measured afresh, their
  // words included.
  Remeasure(left);
  if (Hover.Line() != left) {
    Remeasure(Hover.Line());
  }
  Repaint();
}

void TChatConsole::Remeasure(TMessageNode* line) {
  if (line == nullptr) {
    return;
  }
  // Taken off the sum before ResetLayout forgets the height, so Measure adding the new height
  // keeps LinesHeight right.
  LinesHeight -= line->Height;
  line->ResetLayout();
  Measure(*line);
}

void TChatConsole::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A release counts as a click only after a press that armed it. A selection starts only when
    // coSelection is on, and old marks are cleared first.
    ClickArmed = true;
    if (ConsoleOptions.testFlag(coSelection)) {
      TConsoleSelection::ClearMarks(Lines.Newest());
      Selection.Press(event->position().toPoint());
      viewport()->update();
    }
  }
  event->accept();
}

void TChatConsole::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (Selection.Pressed()) {
    if (Selection.Move(point)) {
      viewport()->update();
    }
    return;
  }
  TMessageNode* left = Hover.Line();
  if (Hover.HoverAt(point)) {
    HoverChanged(left);
  }
}

void TChatConsole::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // A release outside the viewport does not count as a click.
    if (ClickArmed && viewport()->rect().contains(point)) {
      ClickArmed = false;
      Click();
    }
    ClickArmed = false;
    if (Selection.Pressed()) {
      if (Selection.Dragged()) {
        // Mark the selection from the final drag as a paint would, whether or not a paint
        // happened since the last move.
        PaintLines(nullptr);
        Selection.Release();
        CopySelection();
      }
      Selection.Release();
      viewport()->update();
    }
  }
  if (OnMouseUp) {
    OnMouseUp(this, event->button(), event->modifiers(), point.x(), point.y());
  }
  event->accept();
}

void TChatConsole::Click() {
  if (OnClick) {
    OnClick(this);
  }
  // Click runs before Selection.Release, so Dragged still describes this press, and a drag that
  // selected text does not also open a link.
  if (!Selection.Dragged()) {
    ActivateHoveredLink();
  }
}

// The scheme is compared in lower case. http and https also need a host, mailto and news pass as
// they are, and every other scheme is refused.
bool TChatConsole::IsOpenableUrl(const QUrl& url) {
  if (!url.isValid()) {
    return false;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    return !url.host().isEmpty();
  }
  return scheme == QLatin1String("mailto") || scheme == QLatin1String("news");
}

void TChatConsole::ActivateHoveredLink() {
  const TLinkInformation info = Hover.Information();
  if (!info.Valid) {
    return;
  }
  const TNodeLink link = Hover.Link();
  if (ConsoleOptions.testFlag(coAutoOpenURLLinks) && !link.NotURL && !link.Params.isEmpty()) {
    // Text from other players is untrusted: only web, mail and news addresses are opened.
    const QUrl url(link.Params, QUrl::TolerantMode);
    if (IsOpenableUrl(url) && UrlOpener) {
      UrlOpener(url);
    }
  }
  // OnLink is told about every valid link, whether or not an address was opened.
  if (OnLink) {
    OnLink(this, info.Name, info.Params, info.Hint);
  }
}

void TChatConsole::CopySelection() {
  // Collected from the oldest line to the newest, with timestamp text from Stamps. Marks are
  // cleared even when nothing was selected.
  const QString text = TConsoleSelection::MarkedText(
      Lines.Oldest(), [this](const TMessageNode& line) { return Stamps.Text(line); });
  TConsoleSelection::ClearMarks(Lines.Newest());
  if (text.isEmpty()) {
    return;
  }
  // An OnSelect handler takes the text instead of the clipboard.
  if (OnSelect) {
    OnSelect(this, text);
  } else if (ConsoleOptions.testFlag(coAutoCopy)) {
    QGuiApplication::clipboard()->setText(text);
  }
}

void TChatConsole::BlinkTimerFired() {
  BlinkPhase = !BlinkPhase;
  // A repaint is requested only when the last paint found blinking text on screen.
  if (BlinkInView) {
    viewport()->update();
  }
  Hover.RestoreCursor();
}

// ---- Settings ---------------------------------------------------------------------------------

void TChatConsole::SetOptions(TConsoleOptions options) {
  ConsoleOptions = options;
  if (options.testFlag(coBlinking)) {
    if (!BlinkTimer.isActive()) {
      BlinkTimer.start();
    }
  } else {
    BlinkTimer.stop();
  }
  // Turning selection off during a drag ends it and removes its marks.
  if (!options.testFlag(coSelection) && Selection.Pressed()) {
    Selection.Release();
    TConsoleSelection::ClearMarks(Lines.Newest());
  }
  viewport()->update();
}

void TChatConsole::SetBlinkInterval(int ms) {
  // Held to at least 1 millisecond.
  BlinkTimer.setInterval(std::max(ms, 1));
}

void TChatConsole::SetLimit(int limit) {
  // A negative limit becomes 0, meaning no limit. Trim runs inside an update pair, so any drop
  // repaints once.
  LineLimit = std::max(limit, 0);
  BeginUpdate();
  Trim();
  EndUpdate();
}

void TChatConsole::SetLineSpacing(int pixels) {
  Spacing = std::max(pixels, 0);
  Repaint();
}

void TChatConsole::SetLeftMargin(int pixels) {
  // Both margins are clamped to 0–30 pixels. They change the usable width, so every line is laid
  // out again.
  Layout.LeftMargin = std::clamp(pixels, 0, 30);
  RelayoutAll();
  Repaint();
}

void TChatConsole::SetRightMargin(int pixels) {
  MarginRight = std::clamp(pixels, 0, 30);
  RelayoutAll();
  Repaint();
}

void TChatConsole::SetEdge(TEdgeType edge) {
  EdgeType = edge;
  switch (edge) {
  case etNone:
    setFrameStyle(QFrame::NoFrame);
    break;
  case etClient:
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    break;
  case etStatic:
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    break;
  }
  Repaint();
}

void TChatConsole::SetIndentType(TIndentType type) {
  Layout.Indent = type;
  RelayoutAll();
  Repaint();
}

void TChatConsole::SetIndentAmount(int pixels) {
  Layout.IndentAmount = pixels;
  RelayoutAll();
  Repaint();
}

void TChatConsole::SetTimestampVisible(bool on) {
  Layout.ShowTimestamps = on;
  RelayoutAll();
  Repaint();
}

void TChatConsole::SetTimestampFormat(const QString& pattern) {
  // A format Stamps refuses leaves the timestamps as they were. An accepted one drops each line's
  // cached timestamp sizes and its layout.
  if (!Stamps.SetFormat(pattern)) {
    return;
  }
  for (TMessageNode* line = Lines.Newest(); line != nullptr; line = line->Older) {
    line->ResetTimestampSizes();
    line->LayoutWidth = 0;
  }
  LaidOutWidth.reset();
  Repaint();
}

void TChatConsole::SetImageList(TChatConsoleImageList* list) {
  if (ImagesGone) {
    // The old list's destroyed connection is cut, so its later destruction cannot null a newly set
    // list.
    disconnect(ImagesGone);
  }
  Images = list;
  if (list != nullptr) {
    // When the list is destroyed the pointer is dropped, and lines are laid out again without
    // image sizes.
    ImagesGone = connect(list, &QObject::destroyed, this, [this] {
      Images = nullptr;
      RelayoutAll();
      Repaint();
    });
  }
  RelayoutAll();
  Repaint();
}

void TChatConsole::SetPreFont(const TChatFont& font) {
  Layout.PreFont = font;
  // InvalidateLayout, not RelayoutAll: the cached sizes were measured with the old font.
  InvalidateLayout();
  Repaint();
}

void TChatConsole::SetFont(const TChatFont& font) {
  Layout.TextFont = font;
  InvalidateLayout();
  Repaint();
}

void TChatConsole::SetColor(const QColor& color) {
  Background = color;
  viewport()->update();
}

} // namespace tessra
