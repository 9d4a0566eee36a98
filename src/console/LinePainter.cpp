#include "console/LinePainter.h"

#include <cstdlib>

#include <QFontMetricsF>
#include <QPainter>

#include "console/ChatConsoleImageList.h"

namespace tessra {

namespace {

// The painter clears each line to the background first, so only other colours are filled.
void Fill(QPainter& painter, const QRect& rect, const QColor& color, const TLinePaintStyle& style) {
  if (color.isValid() && color != style.Background && rect.width() > 0 && rect.height() > 0) {
    painter.fillRect(rect, color);
  }
}

bool RowInView(const TLineLayoutResult& layout, int row, int top, const TLinePaintStyle& style) {
  const int y = top + layout.RowTops[std::size_t(row)];
  return y < style.ViewHeight && y + layout.RowHeights[std::size_t(row)] > 0;
}

} // namespace

void TLinePainter::BeginPaint() {
  ++Generation;
  if (Generation == 0) {
    ++Generation; // 0 marks a run never drawn
  }
}

void TLinePainter::EndPaint() {
  // Runs of lines that went out of view are prepared again if they come back.
  for (auto run = Runs.begin(); run != Runs.end();) {
    if (run->Generation != Generation) {
      run = Runs.erase(run);
    } else {
      ++run;
    }
  }
}

void TLinePainter::PaintMarker(QPainter& painter, int top, const TLinePaintStyle& style) const {
  // Two pixels straddling the boundary between the older line and the marked one: drawn over
  // them, so no line gets taller and the scroll range stays as it is.
  painter.fillRect(QRect(0, top - 1, style.ViewWidth, 2), style.Highlight);
}

void TLinePainter::Forget(const TMessageNode* line) {
  for (auto run = Runs.begin(); run != Runs.end();) {
    if (run.key().first == line) {
      run = Runs.erase(run);
    } else {
      ++run;
    }
  }
}

void TLinePainter::Paint(QPainter& painter, const TMessageNode& line,
                         const TLineLayoutResult& layout, int top, const TLinePaintStyle& style) {
  painter.fillRect(QRect(0, top, style.ViewWidth, layout.Height), style.Background);
  PaintFills(painter, line, layout, top, style);
  PaintPictures(painter, layout, top, style);
  for (const TLayoutRun& run : layout.Runs) {
    if (RowInView(layout, run.Row, top, style)) {
      PaintRun(painter, line, layout, run, top, style);
    }
  }
}

QColor TLinePainter::BoxFill(const TMessageNode& line, const TLayoutBox& box,
                             const TLinePaintStyle& style) {
  const TNodeElement& element = line.Elements()[std::size_t(box.Element)];
  if (element.Selected()) {
    return style.Highlight;
  }
  if (!element.Found()) {
    return box.Brush;
  }
  const bool current = &line == style.CurrentLine && box.Element >= style.CurrentFirst &&
                       box.Element < style.CurrentEnd;
  return current ? style.CurrentFound : style.Found;
}

void TLinePainter::PaintFills(QPainter& painter, const TMessageNode& line,
                              const TLineLayoutResult& layout, int top,
                              const TLinePaintStyle& style) {
  for (const TLayoutBox& box : layout.Boxes) {
    if (!RowInView(layout, box.Row, top, style)) {
      continue;
    }
    const bool selected = line.Elements()[std::size_t(box.Element)].Selected();
    const QRect rect = box.Rect.translated(0, top);
    switch (box.Kind) {
    case TLayoutBoxKind::Text:
    case TLayoutBoxKind::Space:
      Fill(painter, rect, BoxFill(line, box, style), style);
      break;
    case TLayoutBoxKind::Image:
      if (style.BlinkHiding && box.Blink) {
        painter.fillRect(rect, box.Brush.isValid() ? box.Brush : style.Background);
      } else if (selected) {
        // Transparent parts of the picture show the selection.
        Fill(painter, rect, style.Highlight, style);
      }
      break;
    case TLayoutBoxKind::Column:
      if (box.Filled) {
        Fill(painter, rect, BoxFill(line, box, style), style);
      }
      break;
    case TLayoutBoxKind::Rule:
      Fill(painter, rect, box.Color, style);
      break;
    }
  }
}

void TLinePainter::PaintPictures(QPainter& painter, const TLineLayoutResult& layout, int top,
                                 const TLinePaintStyle& style) {
  if (style.Images == nullptr) {
    return;
  }
  for (const TLayoutBox& box : layout.Boxes) {
    if (box.Kind == TLayoutBoxKind::Image && !(style.BlinkHiding && box.Blink) &&
        RowInView(layout, box.Row, top, style)) {
      style.Images->Draw(painter, box.Rect.topLeft() + QPoint(0, top), box.Picture);
    }
  }
}

// Draws the run, split where the selection begins or ends and without the words the blink
// phase hides. A piece never starts with a space.
void TLinePainter::PaintRun(QPainter& painter, const TMessageNode& line,
                            const TLineLayoutResult& layout, const TLayoutRun& run, int top,
                            const TLinePaintStyle& style) {
  int from = -1;
  bool fromSelected = false;
  const auto draw = [&](int end) {
    if (from >= 0) {
      const QColor color = fromSelected ? style.Background : run.Color;
      DrawText(painter, line, layout, run, {from, end}, top, color, style);
    }
    from = -1;
  };
  for (int i = run.FirstBox; i < run.EndBox; ++i) {
    const TLayoutBox& box = layout.Boxes[std::size_t(i)];
    const bool hidden = style.BlinkHiding && box.Blink;
    const bool selected = line.Elements()[std::size_t(box.Element)].Selected();
    if (from >= 0 && !hidden && selected == fromSelected) {
      continue;
    }
    draw(i);
    if (!hidden && box.Kind != TLayoutBoxKind::Space) {
      from = i;
      fromSelected = selected;
    }
  }
  draw(run.EndBox);
}

void TLinePainter::DrawText(QPainter& painter, const TMessageNode& line,
                            const TLineLayoutResult& layout, const TLayoutRun& run,
                            std::pair<int, int> boxes, int top, QColor color,
                            const TLinePaintStyle& style) {
  const TLayoutBox& first = layout.Boxes[std::size_t(boxes.first)];
  const TLayoutBox& last = layout.Boxes[std::size_t(boxes.second - 1)];
  QString text;
  if (boxes.first == run.FirstBox && boxes.second == run.EndBox) {
    text = run.Text;
  } else {
    for (int i = boxes.first; i < boxes.second; ++i) {
      text += layout.Boxes[std::size_t(i)].Text;
    }
  }
  const int x = first.Rect.x();
  const int width = last.Rect.x() + last.Rect.width() - x;
  const TPreparedRun& prepared = Prepare(painter, std::make_pair(&line, first.Element), text,
                                         layout.Fonts[std::size_t(run.Font)], width, style);
  painter.setFont(prepared.DrawFont);
  painter.setPen(color);
  painter.drawStaticText(QPointF(x, top + run.Baseline - run.Ascent), prepared.Static);
}

const TLinePainter::TPreparedRun& TLinePainter::Prepare(QPainter& painter, TRunKey key,
                                                        const QString& text, const QFont& font,
                                                        int width, const TLinePaintStyle& style) {
  TPreparedRun& prepared = Runs[key];
  const bool ready = prepared.Generation != 0 && prepared.Text == text && prepared.Font == font &&
                     prepared.Width == width;
  prepared.Generation = Generation;
  if (ready) {
    return prepared;
  }
  prepared.Text = text;
  prepared.Font = font;
  prepared.Width = width;
  // The layout adds up each word's width rounded to whole pixels, while the run's glyphs advance
  // by fractions; over a long run the two drift apart and the run would reach into (or leave a
  // gap before) what the layout placed after it. Spreading the difference over the letters
  // makes the run exactly as wide as the layout says.
  prepared.DrawFont = font;
  const qreal exact = QFontMetricsF(font, style.Device).horizontalAdvance(text);
  if (text.size() > 1 && std::abs(exact - width) > 0.25) {
    prepared.DrawFont.setLetterSpacing(QFont::AbsoluteSpacing,
                                       (width - exact) / static_cast<qreal>(text.size()));
  }
  prepared.Static = QStaticText(text);
  prepared.Static.setTextFormat(Qt::PlainText);
  prepared.Static.setPerformanceHint(QStaticText::AggressiveCaching);
  prepared.Static.prepare(painter.transform(), prepared.DrawFont);
  return prepared;
}

} // namespace tessra
