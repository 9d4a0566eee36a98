#include "settings/FileRegistry.h"

#include <cmath>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLockFile>
#include <QSaveFile>

#include "common/ChatException.h"
#include "common/Trace.h"
#include "settings/RegistryMerge.h"
#include "settings/RegistryTree.h"

namespace tessra {

namespace {

constexpr const char* kFormatName = "tessra-settings";
constexpr int kFormatVersion = 1;

void MarkDeleted(TRegistryNode& node) {
  node.Deleted = true;
  for (const auto& key : node.Keys) {
    MarkDeleted(*key);
  }
}

// A malformed entry anywhere makes the whole file unreadable: taking only the
// parts that look right and then saving would silently drop the rest.
bool ReadNode(const QJsonObject& json, TRegistryNode& node) {
  const QJsonValue values = json.value(QLatin1String("values"));
  const QJsonValue keys = json.value(QLatin1String("keys"));
  if ((!values.isUndefined() && !values.isObject()) || (!keys.isUndefined() && !keys.isArray())) {
    return false;
  }
  const QJsonObject valueObject = values.toObject();
  for (auto it = valueObject.begin(); it != valueObject.end(); ++it) {
    if (!it.value().isObject()) {
      return false;
    }
    const QJsonObject entry = it.value().toObject();
    const QString type = entry.value(QLatin1String("type")).toString();
    const QJsonValue content = entry.value(QLatin1String("value"));
    TRegistryValue& slot = node.ValueSlot(it.key());
    if (type == QLatin1String("dword") && content.isDouble()) {
      const double number = content.toDouble();
      if (number < 0 || number > 4294967295.0 || std::floor(number) != number) {
        return false;
      }
      slot.Type = TRegistryValueType::Dword;
      slot.Dword = static_cast<uint32_t>(number);
    } else if (type == QLatin1String("sz") && content.isString()) {
      slot.Type = TRegistryValueType::String;
      slot.Text = content.toString();
    } else {
      return false;
    }
  }
  for (const QJsonValue& keyValue : keys.toArray()) {
    if (!keyValue.isObject()) {
      return false;
    }
    const QJsonObject keyObject = keyValue.toObject();
    const QJsonValue name = keyObject.value(QLatin1String("name"));
    if (!name.isString() || name.toString().isEmpty() ||
        name.toString().contains(QLatin1Char('\\'))) {
      return false;
    }
    std::shared_ptr<TRegistryNode> child = node.FindKey(name.toString());
    if (!child) {
      child = std::make_shared<TRegistryNode>();
      child->Name = name.toString();
      node.Keys.push_back(child);
    }
    if (!ReadNode(keyObject, *child)) {
      return false;
    }
  }
  return true;
}

QJsonObject WriteNode(const TRegistryNode& node) {
  QJsonObject json;
  if (!node.Name.isEmpty()) {
    json.insert(QLatin1String("name"), node.Name);
  }
  QJsonObject values;
  for (const TRegistryValue& value : node.Values) {
    QJsonObject entry;
    if (value.Type == TRegistryValueType::Dword) {
      entry.insert(QLatin1String("type"), QLatin1String("dword"));
      entry.insert(QLatin1String("value"), static_cast<double>(value.Dword));
    } else {
      entry.insert(QLatin1String("type"), QLatin1String("sz"));
      entry.insert(QLatin1String("value"), value.Text);
    }
    values.insert(value.Name, entry);
  }
  json.insert(QLatin1String("values"), values);
  QJsonArray keys;
  for (const auto& key : node.Keys) {
    keys.append(WriteNode(*key));
  }
  json.insert(QLatin1String("keys"), keys);
  return json;
}

QStringList SplitPath(const QString& path) {
  return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The tree a settings file holds, or nullptr when the bytes are not one.
std::shared_ptr<TRegistryNode> ParseContent(const QByteArray& content) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
  auto root = std::make_shared<TRegistryNode>();
  const QJsonObject top = document.object();
  const bool valid = parseError.error == QJsonParseError::NoError && document.isObject() &&
                     top.value(QLatin1String("format")).toString() == QLatin1String(kFormatName) &&
                     top.value(QLatin1String("version")).toInt() == kFormatVersion &&
                     top.value(QLatin1String("root")).isObject() &&
                     ReadNode(top.value(QLatin1String("root")).toObject(), *root);
  return valid ? root : nullptr;
}

QByteArray FormatContent(const TRegistryNode& root) {
  QJsonObject top;
  top.insert(QLatin1String("format"), QLatin1String(kFormatName));
  top.insert(QLatin1String("version"), kFormatVersion);
  top.insert(QLatin1String("root"), WriteNode(root));
  return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

} // namespace

struct TFileRegistry::TState {
  TFileRegistry* Owner = nullptr;
  std::shared_ptr<TRegistryNode> Root = std::make_shared<TRegistryNode>();
  // The tree as loaded, then as last saved: what tells this process's changes from what
  // another process has written to the file meanwhile.
  std::shared_ptr<TRegistryNode> Loaded = std::make_shared<TRegistryNode>();
  TSeenDefaults Seen;
  bool Dirty = false;
  // Set when the file on disk could not be read nor moved aside: it is never
  // overwritten then, so nothing the user had is destroyed.
  bool ReadOnly = false;
  // A failed save is reported once: every later key close (and the final
  // flush) tries again, and a full disk must not fill the console with the
  // same sentence. A save that works clears it.
  bool SaveFailureReported = false;
  int OpenKeys = 0;

  void Reset(std::shared_ptr<TRegistryNode> root) {
    Root = std::move(root);
    Loaded = CopyTree(*Root);
    Seen.clear();
    Dirty = false;
  }
  void KeyClosed() {
    --OpenKeys;
    if (OpenKeys == 0 && Dirty && Owner != nullptr) {
      Owner->Flush();
    }
  }
};

namespace {

class TFileRegistryKey : public TRegistryKey {
public:
  TFileRegistryKey(std::shared_ptr<TFileRegistry::TState> state,
                   std::shared_ptr<TRegistryNode> node, QString path)
      : State(std::move(state)), Node(std::move(node)), Path(std::move(path)) {
    ++State->OpenKeys;
  }
  ~TFileRegistryKey() override { State->KeyClosed(); }
  TFileRegistryKey(const TFileRegistryKey&) = delete;
  TFileRegistryKey& operator=(const TFileRegistryKey&) = delete;

  TRegistryValueType ValueType(const QString& name) const override {
    const TRegistryValue* value = Node->FindValue(name);
    return value != nullptr ? value->Type : TRegistryValueType::None;
  }
  uint32_t ReadDword(const QString& name, uint32_t defaultValue) const override {
    const TRegistryValue* value = Node->FindValue(name);
    if (value == nullptr) {
      Seen(TRegistryValue{name, TRegistryValueType::Dword, defaultValue, QString()});
    }
    return value != nullptr && value->Type == TRegistryValueType::Dword ? value->Dword
                                                                        : defaultValue;
  }
  QString ReadString(const QString& name, const QString& defaultValue) const override {
    const TRegistryValue* value = Node->FindValue(name);
    if (value == nullptr) {
      Seen(TRegistryValue{name, TRegistryValueType::String, 0, defaultValue});
    }
    return value != nullptr && value->Type == TRegistryValueType::String ? value->Text
                                                                         : defaultValue;
  }
  void WriteDword(const QString& name, uint32_t value) override {
    if (Node->Deleted) {
      return;
    }
    TRegistryValue& slot = Node->ValueSlot(name);
    slot.Type = TRegistryValueType::Dword;
    slot.Dword = value;
    slot.Text.clear();
    State->Dirty = true;
  }
  void WriteString(const QString& name, const QString& value) override {
    if (Node->Deleted) {
      return;
    }
    TRegistryValue& slot = Node->ValueSlot(name);
    slot.Type = TRegistryValueType::String;
    slot.Dword = 0;
    slot.Text = value;
    State->Dirty = true;
  }
  void DeleteValue(const QString& name) override {
    auto& values = Node->Values;
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (it->Name.compare(name, Qt::CaseInsensitive) == 0) {
        values.erase(it);
        State->Dirty = true;
        return;
      }
    }
  }
  QStringList SubKeyNames() const override {
    QStringList names;
    for (const auto& key : Node->Keys) {
      names.append(key->Name);
    }
    return names;
  }
  bool DeleteSubKey(const QString& name) override {
    auto& keys = Node->Keys;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
      if ((*it)->Name.compare(name, Qt::CaseInsensitive) == 0) {
        // Keys still open below keep their node but can no longer write.
        MarkDeleted(**it);
        keys.erase(it);
        State->Dirty = true;
        return true;
      }
    }
    return false;
  }

private:
  void Seen(const TRegistryValue& value) const { State->Seen[SeenName(Path, value.Name)] = value; }

  std::shared_ptr<TFileRegistry::TState> State;
  std::shared_ptr<TRegistryNode> Node;
  QString Path;
};

// Moves an unreadable file out of the way: the name it got, empty when it could not be moved.
QString KeepAside(const QString& path) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString backup = path + QStringLiteral(".bad-") + stamp;
  for (int n = 2; QFileInfo::exists(backup); ++n) {
    backup = path + QStringLiteral(".bad-") + stamp + QLatin1Char('-') + QString::number(n);
  }
  return QFile::rename(path, backup) ? backup : QString();
}

// The file as it is now, to merge into; nullptr (and the reason) when it cannot be read.
std::shared_ptr<TRegistryNode> ReadForMerge(const QString& path, const TRegistryNode& loaded,
                                            const std::function<void(const QString&)>& report,
                                            QString& error) {
  QFile file(path);
  if (!file.exists()) {
    // Someone removed the file to start afresh: only this process's changes go back.
    return std::make_shared<TRegistryNode>();
  }
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return nullptr;
  }
  const QByteArray content = file.readAll();
  file.close();
  if (std::shared_ptr<TRegistryNode> disk = ParseContent(content)) {
    return disk;
  }
  // Damaged since this process read it: what it read then is the best there is.
  const QString backup = KeepAside(path);
  if (backup.isEmpty()) {
    error = QStringLiteral("the damaged file in its place could not be moved aside");
    return nullptr;
  }
  report(QString::fromStdString(
      FormatMessage("The settings file %s could not be read; it was kept as %s and the settings "
                    "of this window were saved in its place.",
                    {QDir::toNativeSeparators(path).toStdString(),
                     QDir::toNativeSeparators(backup).toStdString()})));
  return CopyTree(loaded);
}

} // namespace

TFileRegistry::TFileRegistry(QString filePath)
    : Path(std::move(filePath)), State(std::make_shared<TState>()) {
  State->Owner = this;
  WriteHook = [](QIODevice& device, const QByteArray& data) {
    return device.write(data) == data.size();
  };
}

TFileRegistry::~TFileRegistry() {
  Flush();
  // Keys that outlive the store keep working in memory but write nothing.
  State->Owner = nullptr;
}

void TFileRegistry::Report(const QString& message) {
  if (OnProblem) {
    OnProblem(*this, message);
  }
}

void TFileRegistry::Lock(QLockFile& lock) const {
  // A lock older than this is one a saver left behind when it died on another machine (one on
  // this machine is recognised by its process id at once): no save takes nearly as long.
  constexpr int kStaleLockTime = 10000;
  lock.setStaleLockTime(kStaleLockTime);
  // Another process's save takes milliseconds. One that holds on longer is hung, and waiting
  // for it would freeze the window (or lose this process's changes at exit): after the wait
  // the file is read and written without it, still replaced as a whole.
  if (!lock.tryLock(LockWait)) {
    TraceApp(QStringLiteral("FileRegistry: working without the lock of ") + Path);
  }
}

void TFileRegistry::Load() {
  State->Reset(std::make_shared<TRegistryNode>());
  State->ReadOnly = false;
  QFile file(Path);
  if (!file.exists()) {
    return;
  }
  // Read while no other process is in the middle of replacing the file.
  QLockFile lock(Path + QStringLiteral(".lock"));
  Lock(lock);
  if (!file.open(QIODevice::ReadOnly)) {
    State->ReadOnly = true;
    Report(QString::fromStdString(FormatMessage(
        "The settings file %s could not be read (%s); the default settings are used and "
        "changes will not be saved.",
        {QDir::toNativeSeparators(Path).toStdString(), file.errorString().toStdString()})));
    return;
  }
  const QByteArray content = file.readAll();
  file.close();

  if (LoadContent(content)) {
    return;
  }
  const QString backup = KeepAside(Path);
  if (!backup.isEmpty()) {
    Report(QString::fromStdString(
        FormatMessage("The settings file %s could not be read; it was kept as %s and the "
                      "default settings are used.",
                      {QDir::toNativeSeparators(Path).toStdString(),
                       QDir::toNativeSeparators(backup).toStdString()})));
  } else {
    State->ReadOnly = true;
    Report(QString::fromStdString(
        FormatMessage("The settings file %s could not be read; the default settings are used "
                      "and changes will not be saved.",
                      {QDir::toNativeSeparators(Path).toStdString()})));
  }
}

bool TFileRegistry::LoadContent(const QByteArray& content) {
  std::shared_ptr<TRegistryNode> root = ParseContent(content);
  const bool valid = root != nullptr;
  State->Reset(valid ? root : std::make_shared<TRegistryNode>());
  return valid;
}

QByteArray TFileRegistry::Content() const {
  return FormatContent(*State->Root);
}

bool TFileRegistry::WriteFile(const QByteArray& data, QString& error) {
  QSaveFile file(Path);
  bool saved = file.open(QIODevice::WriteOnly);
  if (saved) {
    // The bytes sit in the file's buffer until flushed; a flush that fails (a full disk) is
    // not seen by commit, which would put a cut-short file in place of the old one.
    saved = WriteHook(file, data) && file.flush();
    if (saved) {
      saved = file.commit();
    } else {
      file.cancelWriting();
    }
  }
  if (!saved) {
    error = file.errorString();
  }
  return saved;
}

bool TFileRegistry::Flush() {
  if (!State->Dirty || State->ReadOnly) {
    return !State->Dirty;
  }
  // The window writes every setting at its end; only what differs from what this process
  // loaded (or last saved) is a change, and with none the file is not touched at all.
  const TRegistryMerge merge(State->Seen);
  if (!merge.Changed(*State->Root, State->Loaded.get(), QString())) {
    State->Dirty = false;
    return true;
  }

  QDir().mkpath(QFileInfo(Path).absolutePath());
  QLockFile lock(Path + QStringLiteral(".lock"));
  Lock(lock);
  // Another process may have saved since this one loaded: its changes are on disk, and only
  // this process's changes go on top of them.
  QString error;
  std::shared_ptr<TRegistryNode> disk = ReadForMerge(
      Path, *State->Loaded, [this](const QString& message) { Report(message); }, error);
  bool saved = disk != nullptr;
  if (saved) {
    merge.Apply(*State->Root, State->Loaded.get(), *disk, QString());
    saved = WriteFile(FormatContent(*disk), error);
  }
  if (saved) {
    // Later saves carry only what changes from here on. What other processes wrote is not
    // taken in: this process's settings were read once, and it goes on with them.
    State->Loaded = CopyTree(*State->Root);
    State->Dirty = false;
    State->SaveFailureReported = false;
  } else if (!State->SaveFailureReported) {
    State->SaveFailureReported = true;
    Report(QString::fromStdString(
        FormatMessage("The settings could not be saved to %s (%s); the previous file is kept.",
                      {QDir::toNativeSeparators(Path).toStdString(), error.toStdString()})));
  }
  return saved;
}

std::unique_ptr<TRegistryKey> TFileRegistry::OpenKey(const QString& path, bool canCreate) {
  std::shared_ptr<TRegistryNode> node = State->Root;
  const QStringList parts = SplitPath(path);
  for (const QString& part : parts) {
    std::shared_ptr<TRegistryNode> child = node->FindKey(part);
    if (!child) {
      if (!canCreate) {
        return nullptr;
      }
      child = node->KeySlot(part);
      State->Dirty = true;
    }
    node = child;
  }
  return std::make_unique<TFileRegistryKey>(State, node, parts.join(QLatin1Char('\\')));
}

} // namespace tessra
