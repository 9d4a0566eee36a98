/*
 * Connects the whois look-up to the window. StartWhois checks the engine's current dimension and
 * either shows an information box or starts the look-up. When the look-up ends, the callback set
 * in the constructor hands the result to WhoisTerminate. That method prints an error line or the
 * result lines through the window's callbacks, each of which may be unset.
 */
#include "app/WhoisPresenter.h"

#include "common/Trace.h"
#include "engine/VeyraChat.h"
#include "settings/Prompt.h"
#include "whois/WhoisLines.h"

namespace tessra {

TWhoisPresenter::TWhoisPresenter(TVeyraChat& chat, TPrompt& prompt, QWidget* window,
                                 const TWhoisSite& site)
    : Chat(chat), Prompt(prompt), Window(window), Whois(site) {
  Whois.OnWhoisTerminate = [this](TWhois&, const TWhoisResult& result) { WhoisTerminate(result); };
}

void TWhoisPresenter::StartWhois(const QString& name) {
  TraceApp(QStringLiteral("StartWhois ") + name);
  const int dimension = TWhois::WhoisDimension(Chat.DimensionList(), Chat.Dimension);
  // A dimension of 0 means no whois site dimension matches the engine's current one.
  if (dimension == 0) {
    Prompt.Information(Window, QString::fromLatin1(kWhoisDimensionMessage));
    return;
  }
  Whois.Start(name, dimension);
}

void TWhoisPresenter::WhoisTerminate(const TWhoisResult& result) {
  if (!result.Success) {
    if (AddErrorLine) {
      AddErrorLine(WhoisFailureLine(result.Name));
    }
    return;
  }
  if (!AddOutputLine) {
    return;
  }
  // Without a colour callback, values are shown in black.
  const QColor valueColor = ValueColor ? ValueColor() : QColor(Qt::black);
  for (const QString& line : WhoisResultLines(result, valueColor)) {
    AddOutputLine(line, kWhoisLabelColor, true);
  }
}

} // namespace tessra
