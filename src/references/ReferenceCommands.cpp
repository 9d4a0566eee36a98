/*
 * Runs the actions behind a reference page's links. An action is split at each backslash-n pair;
 * each line has its spaces collapsed, and its first word, upper-cased and without a leading slash,
 * picks the command. The command then calls the host, the request, the viewer callbacks or the
 * address opener. TELL also records its target in the request, so that the answer opens by itself.
 * Unknown commands and parameters are reported through the host's system line, with the other
 * player's text escaped for mark-up.
 */
#include "references/ReferenceCommands.h"

#include <QUrl>

#include "common/Trace.h"
#include "references/ReferenceRequest.h"
#include "text/SafeUrl.h"
#include "text/TextTransforms.h"

namespace tessra {

namespace {

constexpr QChar kSpace = QLatin1Char(' ');

// Spaces off both ends and every run of them made one.
QString Collapsed(const QString& line) {
  // Example: "  tell  Tyrin   hi " becomes "tell Tyrin hi". A space is dropped while the output is
  // empty or already ends in a space, which removes leading spaces and runs; at most one trailing
  // space survives, and it is chopped below.
  QString out;
  out.reserve(line.size());
  for (const QChar c : line) {
    if (c == kSpace && (out.isEmpty() || out.back() == kSpace)) {
      continue;
    }
    out += c;
  }
  if (!out.isEmpty() && out.back() == kSpace) {
    out.chop(1);
  }
  return out;
}

// The line after its first word and the one space that ends it, as the line stands: the text of
// a page or an address keeps its own spacing.
QString AfterFirstWord(const QString& line) {
  // Leading spaces are skipped so that the first word is found. Example: "/start  x" gives " x",
  // with one space left, which START trims. A line with no space after its first word gives an
  // empty string.
  qsizetype i = 0;
  while (i < line.size() && line[i] == kSpace) {
    ++i;
  }
  const qsizetype space = line.indexOf(kSpace, i);
  return space < 0 ? QString() : line.sliced(space + 1);
}

QString Quoted(const char* format, const QString& parameter) {
  // Escaping the parameter keeps the other player's text from being read as mark-up in the console
  // line.
  return QString::fromLatin1(format).arg(EscapeMarkup(parameter));
}

} // namespace

QStringList TReferenceCommands::ActionLines(const QString& action) {
  QStringList lines;
  qsizetype start = 0;
  // Stopping one character short leaves a trailing lone backslash as text, and the extra ++i skips
  // the letter n. Example: "a\nb" (backslash, n) gives "a" and "b". An action starting with the
  // pair gives an empty first line, which RunReferenceCommand ignores.
  for (qsizetype i = 0; i + 1 < action.size(); ++i) {
    if (action[i] == QLatin1Char('\\') && action[i + 1].toLower() == QLatin1Char('n')) {
      lines.append(action.sliced(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  lines.append(action.sliced(start));
  return lines;
}

void TReferenceCommands::RunLinkActions(const QString& action) {
  for (const QString& line : ActionLines(action)) {
    RunReferenceCommand(line);
  }
}

void TReferenceCommands::RunReferenceCommand(const QString& line) {
  const QString collapsed = Collapsed(line);
  if (collapsed.isEmpty()) {
    return;
  }
  TraceApp(QStringLiteral("RunReferenceCommand: ") + collapsed);
  const QStringList words = collapsed.split(kSpace);
  // The collapsed line is not empty and has no runs of spaces, so the split gives a real first
  // word and no empty words.
  QString command = words.first().toUpper();
  if (command.startsWith(QLatin1Char('/'))) {
    command.remove(0, 1);
  }
  const QString parameter = words.value(1);
  if (command == QLatin1String("TELL")) {
    if (parameter.isEmpty()) {
      Host.AddSystemLine(QStringLiteral("/TELL &lt;Target&gt; &lt;Text&gt;"));
      return;
    }
    // The tell is sent from the collapsed line, so spacing inside the message is reduced to single
    // spaces; only then is the target recorded as the pending request.
    Host.TellCommand(QStringLiteral("/TELL ") + AfterFirstWord(collapsed));
    Request.Set(parameter);
  } else if (command == QLatin1String("CC")) {
    const QString sub = parameter.toUpper();
    const QString name = words.value(2);
    if (sub == QLatin1String("ADDBUDDY") || sub == QLatin1String("REMBUDDY")) {
      if (name.isEmpty()) {
        Host.AddSystemLine(QLatin1Char('/') + sub + QStringLiteral(" &lt;Target&gt;"));
      } else if (sub == QLatin1String("ADDBUDDY")) {
        Host.AddBuddy(name);
      } else {
        Host.RemoveBuddy(name);
      }
    } else {
      Host.AddSystemLine(Quoted("Unknown /cc parameter: \"%1\"", parameter));
    }
  } else if (command == QLatin1String("CLOSE")) {
    if (parameter.toUpper() == QLatin1String("INFOVIEW")) {
      if (HideViewer) {
        HideViewer();
      }
    } else {
      Host.AddSystemLine(Quoted("Unknown /close parameter: \"%1\"", parameter));
    }
  } else if (command == QLatin1String("MESSAGEBOX")) {
    // The page text is taken from the raw line, not the collapsed one, so its spacing stays; tabs
    // become spaces.
    QString text = AfterFirstWord(line);
    text.replace(QLatin1Char('\t'), kSpace);
    if (ShowReference) {
      ShowReference(text);
    }
  } else if (command == QLatin1String("START")) {
    Start(AfterFirstWord(line).trimmed());
  } else if (command == QLatin1String("MACRO")) {
    // The game's macros have no meaning outside the game.
  } else {
    Host.AddSystemLine(QStringLiteral("Unknown command ") + EscapeMarkup(command));
  }
}

// Only web addresses leave the viewer: a page could otherwise start a local program or open a
// file on the user's machine.
void TReferenceCommands::Start(const QString& address) {
  if (address.isEmpty()) {
    return;
  }
  // A tolerant parse of an address without a scheme gives an empty scheme, and that address is
  // refused like any other scheme.
  const QString scheme = QUrl(address, QUrl::TolerantMode).scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    TraceApp(QStringLiteral("RunReferenceCommand: refused to start ") + address);
    Host.AddSystemLine(QStringLiteral("Refused to open \"") + EscapeMarkup(address) +
                       QStringLiteral("\": a reference opens only web addresses."));
    return;
  }
  Urls.Open(address);
}

} // namespace tessra
