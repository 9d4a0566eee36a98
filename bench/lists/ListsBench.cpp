// The cost of one packet for each list a server fills (public groups, buddies, names, private
// groups, blobs) with 10 and with 10,000 entries already announced, through the engine and the
// window's own trees. Each list's large case is reported as a ratio to its small case of the same
// run: a packet's work must not grow with the list, so every ratio should stay near 1.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include "app/ChatLogWriter.h"
#include "app/ChatPresenter.h"
#include "app/FriendsTree.h"
#include "app/GroupsTree.h"
#include "app/TreeIcons.h"
#include "engine/BlobList.h"
#include "engine/LoginKey.h"
#include "engine/VeyraBlob.h"
#include "engine/VeyraChat.h"
#include "settings/ScriptedPrompt.h"

using namespace tessra;

namespace {

constexpr int kSmall = 10;
// The large case; LISTS_BENCH_LARGE sets another (a list that walks itself per packet takes
// hours to fill to 10,000 groups).
int Large = 10000;
// New groups grow the list as the benchmark runs; this many joins are timed on top of the
// entries announced first.
constexpr int kJoinsTimed = 500;

QByteArray Frame(uint8_t kind, const std::vector<TPacketParam>& values) {
  const TBytes f = BuildIncomingFrame(kind, values);
  return QByteArray(f.data(), static_cast<qsizetype>(f.size()));
}

TBytes Name(int i) {
  return "Player" + std::to_string(100000 + i);
}

TGroupId Group(int i) {
  return {0x0D, static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
          static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
}

TChatTextTransforms PlainTransforms() {
  TChatTextTransforms t;
  t.DecodeChatText = [](QByteArrayView b) { return QString::fromUtf8(b); };
  t.EncodeChatText = [](const QString& s) { return s.toUtf8(); };
  t.ReplaceLiterals = [](QByteArrayView b, const TBlob*, const std::optional<QColor>&) {
    return QString::fromUtf8(b);
  };
  t.StripColorCodes = [](const QString& s) { return s; };
  t.ColorToHex = [](const QColor& c) {
    return QStringLiteral("%1").arg(c.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
  };
  return t;
}

// A logged-in engine on an in-memory connection, its buddy and group events wired to the real
// trees and chat presenter as in the window.
class TWorld {
public:
  TWorld()
      : Memory(new TMemoryChatConnection),
        Chat(nullptr, nullptr, std::unique_ptr<TChatConnection>(Memory)),
        Dimension(QStringLiteral("Bench"), QString(), 1, QStringLiteral("127.0.0.1")),
        Friends(FriendsView, Icons), Groups(GroupsView, Icons, Chat, Prompt),
        Presenter(
            PlainTransforms(), [this](const QString&, bool) { ++Lines; }, Log, Groups) {
    Chat.Dimension = &Dimension;
    Chat.UserName = "bench";
    Chat.Password = "bench";
    Chat.ServerValueHex = ServerValueFor(TBigInt::FromHex("1234567890abcdef"));
    Chat.OnConnect = [](TVeyraChat& c) { c.Login2("Bencher"); };
    Chat.OnFriendAdd = [this](TVeyraChat& s, const TFriendInfo& f) {
      Friends.VeyraChatFriendAdd(s, f);
    };
    Chat.OnFriendStatusChange = [this](TVeyraChat& s, const TFriendInfo& f) {
      Friends.VeyraChatFriendStatusChange(s, f);
    };
    Chat.OnGroupListChange = [this](TVeyraChat& s) { Presenter.VeyraChatGroupListChange(s); };
    Chat.OnGroupMessage = [this](TVeyraChat& s, int g, const TBytes& n, const TBytes& m,
                                 const TBlob* b) {
      Presenter.VeyraChatGroupMessage(s, g, n, m, b);
    };
    Chat.OnPrivateGroupMessage = [this](TVeyraChat& s, const TBytes& g, const TBytes& n,
                                        const TBytes& m, const TBlob* b) {
      Presenter.VeyraChatPrivateGroupMessage(s, g, n, m, b);
    };
    Chat.OnPrivateMessage = [this](TVeyraChat& s, const TBytes& n, const TBytes& m,
                                   const TBlob* b) {
      Presenter.VeyraChatPrivateMessage(s, n, m, b);
    };
    Chat.Connect();
    Feed(Frame(ipLoginSeed, {TPacketParam::String("seed")}));
    Feed(Frame(ipLoginCharacterList,
               {TPacketParam::IntegerArray({1}), TPacketParam::StringArray({"Bencher"}),
                TPacketParam::IntegerArray({1}), TPacketParam::IntegerArray({0})}));
    Feed(Frame(ipLoginResultOK, {}));
    if (Chat.State() != TChatState::csLoggedIn) {
      std::fprintf(stderr, "could not log in the benchmark engine\n");
      std::abort();
    }
  }

  void Feed(const QByteArray& bytes) {
    Memory->Feed(bytes);
    while (Chat.PassPending()) {
      QCoreApplication::processEvents();
    }
  }

  enum TKind { kNames = 1, kBuddies = 2, kGroups = 4, kPrivateGroups = 8 };

  // As many entries of each kind asked for: names, buddies (half of them online, and named),
  // public groups, private groups (and their hosts' names).
  void Announce(int count, int kinds) {
    QByteArray all;
    for (int i = 0; i < count; ++i) {
      if ((kinds & (kNames | kBuddies | kPrivateGroups)) != 0) {
        all +=
            Frame(ipClientName, {TPacketParam::Integer(1000 + i), TPacketParam::String(Name(i))});
      }
      if ((kinds & kBuddies) != 0) {
        all += Frame(ipFriendAdded, {TPacketParam::Integer(1000 + i), TPacketParam::Integer(i % 2),
                                     TPacketParam::Data(TBytes(1, '\x01'))});
      }
      if ((kinds & kGroups) != 0) {
        all += Frame(ipGroupJoin,
                     {TPacketParam::GroupId(Group(i)), TPacketParam::String("Channel " + Name(i)),
                      TPacketParam::Integer(0), TPacketParam()});
      }
      if ((kinds & kPrivateGroups) != 0) {
        Groups.GetPrivateNode(QString::fromStdString(Name(i)));
      }
    }
    Feed(all);
  }

  TMemoryChatConnection* Memory;
  TVeyraChat Chat;
  TDimensionInfo Dimension;
  TTreeIcons Icons;
  QTreeWidget FriendsView;
  QTreeWidget GroupsView;
  TScriptedPrompt Prompt;
  TFriendsTree Friends;
  TGroupsTree Groups;
  TChatLogWriter Log;
  TChatPresenter Presenter;
  long long Lines = 0;
};

// "Group Join" of a group not seen before: a new entry and a new node.
void BM_GroupJoin(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TWorld world;
  world.Announce(count, TWorld::kGroups);
  int next = count;
  for (auto _ : state) {
    world.Feed(Frame(ipGroupJoin, {TPacketParam::GroupId(Group(next)),
                                   TPacketParam::String("Channel " + Name(next)),
                                   TPacketParam::Integer(0), TPacketParam()}));
    ++next;
  }
  if (world.Groups.PublicNode()->childCount() != next) {
    state.SkipWithError("a join was lost");
  }
}

// "Group Join" for a group already known, flipping its mute: the entry and its icon change.
void BM_GroupRejoin(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TWorld world;
  world.Announce(count, TWorld::kGroups);
  int i = 0;
  for (auto _ : state) {
    const int g = (i * 7) % count;
    world.Feed(
        Frame(ipGroupJoin,
              {TPacketParam::GroupId(Group(g)), TPacketParam::String("Channel " + Name(g)),
               TPacketParam::Integer((i / count) % 2 == 0 ? 0x01010000 : 0), TPacketParam()}));
    ++i;
  }
}

// A message in a public group from a known character.
void BM_GroupMessage(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TWorld world;
  world.Announce(count, TWorld::kNames | TWorld::kGroups);
  int i = 0;
  for (auto _ : state) {
    const int g = (i++ * 7) % count;
    world.Feed(
        Frame(ipGroupMessage, {TPacketParam::GroupId(Group(g)), TPacketParam::Integer(1000 + g),
                               TPacketParam::String("wts"), TPacketParam::Data({})}));
  }
  benchmark::DoNotOptimize(world.Lines);
}

// "Friend Added" for a buddy already listed, going online or offline: the node moves branch.
void BM_FriendStatus(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TWorld world;
  world.Announce(count, TWorld::kBuddies);
  int i = 0;
  for (auto _ : state) {
    const int f = (i * 7) % count;
    world.Feed(Frame(ipFriendAdded, {TPacketParam::Integer(1000 + f),
                                     TPacketParam::Integer(((i / count) + f) % 2 == 0 ? 1 : 0),
                                     TPacketParam::Data(TBytes(1, '\x01'))}));
    ++i;
  }
}

// A name announced again, then a tell from it.
void BM_NameAndTell(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TWorld world;
  world.Announce(count, TWorld::kNames);
  int i = 0;
  for (auto _ : state) {
    const int n = (i++ * 7) % count;
    world.Feed(
        Frame(ipClientName, {TPacketParam::Integer(1000 + n), TPacketParam::String(Name(n))}) +
        Frame(ipMessagePrivate, {TPacketParam::Integer(1000 + n), TPacketParam::String("hi"),
                                 TPacketParam::Data(TBytes(1, '\0'))}));
  }
  benchmark::DoNotOptimize(world.Lines);
}

// A message in a private group the user has joined.
void BM_PrivateGroupMessage(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TWorld world;
  world.Announce(count, TWorld::kPrivateGroups);
  int i = 0;
  for (auto _ : state) {
    const int g = (i++ * 7) % count;
    world.Feed(
        Frame(ipPrivategroupMessage,
              {TPacketParam::Integer(1000 + g), TPacketParam::Integer(1000 + (g + 1) % count),
               TPacketParam::String("hello"), TPacketParam::Data({})}));
  }
  benchmark::DoNotOptimize(world.Lines);
}

// A received blob stored for a console link (the oldest dropped at capacity), then a link to
// one of the stored blobs followed.
void BM_Blob(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TBlobList blobs(count);
  std::vector<QString> keys;
  for (int i = 0; i < count; ++i) {
    keys.push_back(blobs.AddBlob(TItemBlob(i, i, 1)));
  }
  size_t oldest = 0;
  int i = 0;
  for (auto _ : state) {
    keys.push_back(blobs.AddBlob(TItemBlob(i, i, 1)));
    ++oldest;
    const QString& key = keys[oldest + static_cast<size_t>((i++ * 7) % count)];
    benchmark::DoNotOptimize(blobs.Find(key.toLower()));
  }
}

// Prints the usual table, then each benchmark's large case against its small case.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations > 0 && !run.error_occurred) {
        PerPacket[run.run_name.function_name][run.run_name.args] = run.GetAdjustedCPUTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nper-packet CPU time, %d entries against %d (same run):\n", Large, kSmall);
    for (const auto& [name, byArgs] : PerPacket) {
      const auto small = byArgs.find(std::to_string(kSmall));
      const auto large = byArgs.find(std::to_string(Large));
      if (small != byArgs.end() && large != byArgs.end() && small->second > 0) {
        std::printf("  %-24s %10.2f us  %10.2f us  ratio %.2f\n", name.c_str(), small->second,
                    large->second, large->second / small->second);
      }
    }
  }

private:
  std::map<std::string, std::map<std::string, double>> PerPacket;
};

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  if (const int large = qEnvironmentVariableIntValue("LISTS_BENCH_LARGE"); large > kSmall) {
    Large = large;
  }
  const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
      {"BM_GroupJoin", BM_GroupJoin},
      {"BM_GroupRejoin", BM_GroupRejoin},
      {"BM_GroupMessage", BM_GroupMessage},
      {"BM_FriendStatus", BM_FriendStatus},
      {"BM_NameAndTell", BM_NameAndTell},
      {"BM_PrivateGroupMessage", BM_PrivateGroupMessage},
      {"BM_Blob", BM_Blob}};
  for (const auto& [name, function] : benchmarks) {
    auto* registered = benchmark::RegisterBenchmark(name, function)
                           ->Arg(kSmall)
                           ->Arg(Large)
                           ->Unit(benchmark::kMicrosecond);
    if (function == BM_GroupJoin) {
      // Each timed join adds a group: a fixed number keeps the small case small.
      registered->Iterations(kJoinsTimed);
    }
  }
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
