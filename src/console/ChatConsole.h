#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "console/ChatConsoleImageList.h"
#include "console/ChatConsoleLinkData.h"
#include "console/ChatConsoleScrollingData.h"
#include "console/ChatConsoleTypes.h"
#include "console/ConsoleLines.h"
#include "console/ConsoleSearch.h"
#include "console/ConsoleSelection.h"
#include "console/LineLayout.h"
#include "console/LinePainter.h"
#include "console/LinkHover.h"
#include "console/MarkupParser.h"
#include "console/MessageNode.h"
#include "console/SmoothScroller.h"
#include "console/TextSizeCache.h"
#include "console/TimestampTexts.h"

class QPainter;

namespace tessra {

// The chat console: a read-only, custom-painted pane of lines written in the console mark-up.
// Lines are parsed once when added, laid out into wrapped rows at the current width
// (LayOutLine), and painted bottom-up with the newest line at the bottom edge (TLinePainter).
// The drag selection, the hovered link and smooth scrolling are parts of their own. Everything is
// laid out in device-independent pixels; Qt scales the painting to the screen.
class TChatConsole : public QAbstractScrollArea {
  Q_OBJECT

public:
  explicit TChatConsole(QWidget* parent = nullptr);
  ~TChatConsole() override;

  // Parses `text` and adds it as the newest line, or directly newer than `after`. With
  // `parseURLs`, web, mail and news addresses become links. A colour value the parser cannot
  // resolve throws TChatException and adds nothing.
  TMessageNode* AddLine(const QString& text, TMessageNode* after = nullptr, bool parseURLs = false);
  // Parses `text` afresh for `line` (no URL detection).
  void ReplaceLine(TMessageNode* line, const QString& text, bool updateTimestamp);
  void DeleteLine(TMessageNode* line);
  void Clear();

  // Nestable batch: the outermost EndUpdate repaints once and raises OnTextAdded.
  void BeginUpdate();
  void EndUpdate();

  // Drops every cached measurement.
  void InvalidateLayout();

  // The marker line ("new since you looked"): a thin line drawn above one line, taking no height,
  // so layout and scrolling stay as they are. There is one at most; it goes with its line, on
  // Escape, and when the user scrolls it out of view at the top (it was seen and passed).
  void SetMarkerBefore(TMessageNode* line);
  void ClearMarker();
  TMessageNode* MarkerLine() const { return Marker; }
  // Armed, the next line added as the newest gets the marker (the window lost focus); disarmed,
  // the user came back before any line did.
  void SetMarkerArmed(bool armed) { MarkerArmed = armed; }
  bool IsMarkerArmed() const { return MarkerArmed; }

  // Find: marks every match of `query` in the text the lines show and makes the newest match the
  // current one, scrolled into view. Matches are counted from the newest line back, so "next"
  // goes further back in the history. Returns the number of matches; an empty query clears.
  // Until cleared, lines added as the newest are searched too, and the current match stays on
  // the same words; FoundChanged tells when lines coming or going changed the matches.
  int Find(const QString& query, TSearchOptions options);
  // Moves to the next (older) or the previous (newer) match, wrapping around.
  void FindNext();
  void FindPrevious();
  void ClearFind();
  int FoundCount() const { return static_cast<int>(Found.size()); }
  // The current match's place, 0 for the newest; -1 without matches.
  int CurrentFoundIndex() const { return CurrentFound; }
  // The line of the current match; none without matches.
  TMessageNode* CurrentFoundLine() const;

  // Offsets count pixels the view is scrolled up from the bottom (0 = newest line at the bottom).
  void ScrollTo(int offset);
  void ScrollBy(int delta);
  int ScrollPosition() const { return Scroller.Position(); }

  TLinkInformation LinkInformation() const { return Hover.Information(); }
  // Ends the hover, as when the mouse leaves the console (the main window calls it after a
  // popup menu it opened from a link closes).
  void MouseLeave();

  // The newest and the oldest line and the number of lines.
  TMessageNode* Newest() const { return Lines.Newest(); }
  TMessageNode* Oldest() const { return Lines.Oldest(); }
  int LineCount() const { return Lines.Count(); }

  // Opens a URL link. The default opener asks the desktop; tests give one that records.
  // Only http, https, mailto and news addresses ever reach it.
  void SetUrlOpener(std::function<bool(const QUrl&)> opener) { UrlOpener = std::move(opener); }
  // Whether a link's params may be opened as an address.
  static bool IsOpenableUrl(const QUrl& url);

  // Offsets for tests and owners that show them.
  int CurrentOffset() const { return Scroller.Offset(); }
  int TargetOffset() const { return Scroller.Target(); }
  int MaximumOffset() const { return Scroller.Maximum(); }
  // The usable width lines are laid out for: client width minus the right margin.
  int UsableWidth() const;
  // The default row height: the console font's height plus 2.
  int DefaultRowHeight() const;
  // The row each element of `line`, a line of this console, is placed on at the current width
  // (-1 for elements that take no place, such as style changes).
  std::vector<int> ElementRows(TMessageNode& line);

  // Settings.
  TConsoleOptions Options() const { return ConsoleOptions; }
  void SetOptions(TConsoleOptions options);
  int BlinkInterval() const { return BlinkTimer.interval(); }
  void SetBlinkInterval(int ms);
  int Limit() const { return LineLimit; }
  void SetLimit(int limit);
  int LineSpacing() const { return Spacing; }
  void SetLineSpacing(int pixels);
  int LeftMargin() const { return Layout.LeftMargin; }
  void SetLeftMargin(int pixels);
  int RightMargin() const { return MarginRight; }
  void SetRightMargin(int pixels);
  TEdgeType Edge() const { return EdgeType; }
  void SetEdge(TEdgeType edge);
  TIndentType IndentType() const { return Layout.Indent; }
  void SetIndentType(TIndentType type);
  int IndentAmount() const { return Layout.IndentAmount; }
  void SetIndentAmount(int pixels);
  bool TimestampVisible() const { return Layout.ShowTimestamps; }
  void SetTimestampVisible(bool on);
  const QString& TimestampFormat() const { return Stamps.Format(); }
  void SetTimestampFormat(const QString& pattern);
  bool TimestampEmptyLines() const { return StampEmptyLines; }
  void SetTimestampEmptyLines(bool on) { StampEmptyLines = on; }
  TChatConsoleWhitespace Whitespace() const { return WhitespaceMode; }
  void SetWhitespace(TChatConsoleWhitespace mode) { WhitespaceMode = mode; }
  bool StoreText() const { return KeepText; }
  void SetStoreText(bool on) { KeepText = on; }
  TChatConsoleImageList* ImageList() const { return Images.data(); }
  void SetImageList(TChatConsoleImageList* list);
  const TChatFont& PreFont() const { return Layout.PreFont; }
  void SetPreFont(const TChatFont& font);
  const TChatFont& Font() const { return Layout.TextFont; }
  void SetFont(const TChatFont& font);
  QColor Color() const { return Background; }
  void SetColor(const QColor& color);
  TLinkData& Links() { return LinkSettings; }
  const TLinkData& Links() const { return LinkSettings; }
  TScrollingData& Scrolling() { return ScrollSettings; }
  const TScrollingData& Scrolling() const { return ScrollSettings; }

Q_SIGNALS:
  void FoundChanged();

public:
  // Events, raised only when set, the console first.
  std::function<void(TChatConsole* sender, const QString& name, const QString& params,
                     const QString& hint)>
      OnLink;
  std::function<void(TChatConsole* sender, const QString& selectedText)> OnSelect;
  std::function<void(TChatConsole* sender, int lineCount, bool scrolledUp)> OnTextAdded;
  std::function<void(TChatConsole* sender)> OnClick;
  std::function<void(TChatConsole* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                     int x, int y)>
      OnMouseUp;
  // Set `handled` to keep the console's own wheel scrolling from running.
  std::function<void(TChatConsole* sender, int delta, bool& handled)> OnMouseWheel;

protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void Click();
  // One tick of the blink timer: flips the blink phase.
  void BlinkTimerFired();

private:
  // Unlinks and frees `line`, dropping everything that refers to it.
  void Free(TMessageNode* line);
  void ForgetReferencesTo(const TMessageNode* line);
  void Trim();
  void Dirty() { IsDirty = true; }
  // Forces every line to be laid out again, keeping the measured element sizes.
  void RelayoutAll();

  // Lays out `line` at the current width and keeps its row heights in it.
  TLineLayoutResult LayOut(TMessageNode& line);
  void Measure(TMessageNode& line) { LayOut(line); }
  // Walks all lines bottom-up as a paint does: collects the links in view, marks the selection
  // and draws when `painter` is set.
  void PaintLines(QPainter* painter);
  void ShowLine(QPainter* painter, TMessageNode& line, int top, const TLinePaintStyle& style);
  bool BlinksInView(const TLineLayoutResult& layout, int top) const;
  TLinePaintStyle PaintStyle() const;
  // Brings the maximum offset and the scroll bar up to date with the lines' total height.
  void UpdateScrollRange();
  void SyncScrollBar();
  void SmoothStep();
  void Repaint();
  // The top of `target`, a line of this console, with the view scrolled to `offset`; none
  // without it.
  std::optional<int> LineTop(const TMessageNode* target, int offset);
  std::optional<int> MarkerTop(int offset) { return LineTop(Marker, offset); }
  // Marks the elements of `line` that the matches `matches` (of its shown text, whose elements
  // start at `starts`) cover, and keeps the matches.
  void AddFound(TMessageNode& line, const std::vector<int>& starts, const QString& text,
                const std::vector<TSearchMatch>& matches);
  // Searches a line just added as the newest for the find in force.
  void FindInNewest(TMessageNode& line);
  // Drops the matches in `line` (it changes or goes away).
  void ForgetFound(const TMessageNode* line);
  // Scrolls the current match into view when it is not wholly in view.
  void ShowCurrentFound();
  // Drops the marker when a user scroll from `before` to the current target took it out of view
  // at the top.
  void ClearMarkerScrolledPast(int before);

  void SetHovered(TMessageNode* line, int element);
  // After the hover moved away from `left` (or none) to the hovered line.
  void HoverChanged(TMessageNode* left);
  // Forgets the measured sizes of `line` (none: nothing) and measures it again.
  void Remeasure(TMessageNode* line);
  void CopySelection();
  void ActivateHoveredLink();
  void ScrollBarAction(int action);
  void ScrollBarMoved(int position);
  std::optional<int> ScrollBarTarget(int action) const;

  TConsoleLines Lines;
  // The sum of the kept lines' heights, kept up to date by every layout, insertion and removal.
  long long LinesHeight = 0;
  // The usable width every kept line is laid out for; none when some line may not be (after a
  // width, font, margin or time stamp change), and the next scroll range update lays them out.
  std::optional<int> LaidOutWidth;

  // Settings. The layout's own live in Layout, which each layout refreshes from the widget.
  TLineLayoutOptions Layout;
  TConsoleOptions ConsoleOptions = kAllConsoleOptions;
  int LineLimit = 500;
  int Spacing = 0;
  int MarginRight = 2;
  TEdgeType EdgeType = etClient;
  bool StampEmptyLines = false;
  TChatConsoleWhitespace WhitespaceMode = cwsCollapseOutsidePRE;
  bool KeepText = false;
  QPointer<TChatConsoleImageList> Images;
  QMetaObject::Connection ImagesGone;
  QColor Background;
  TLinkData LinkSettings;
  TScrollingData ScrollSettings;
  std::function<bool(const QUrl&)> UrlOpener;

  // The parts: measuring caches, painting, scrolling, hover and selection.
  TTextSizeCache Sizes;
  TTimestampTexts Stamps;
  TLinePainter Painter;
  TSmoothScroller Scroller;
  TLinkHover Hover;
  TConsoleSelection Selection;
  bool SmoothStepPosted = false;
  bool SyncingScrollBar = false;
  bool ClickArmed = false;

  // The marker line.
  TMessageNode* Marker = nullptr;
  bool MarkerArmed = false;

  // The find bar's matches, newest line first: each a line and its elements [First, End).
  struct TFoundRange {
    TMessageNode* Line = nullptr;
    int First = 0;
    int End = 0;
  };
  std::vector<TFoundRange> Found;
  int CurrentFound = -1;
  QString FindQuery; // empty: no find in force
  TSearchOptions FindOptions;

  // Batches.
  int UpdateCount = 0;
  bool IsDirty = false;
  int LinesAdded = 0;

  // Blinking.
  QTimer BlinkTimer;
  bool BlinkPhase = false;
  bool BlinkInView = false;
};

} // namespace tessra
