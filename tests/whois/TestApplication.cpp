#include <QGuiApplication>

#include "common/QtTestApplication.h"

namespace {

// The whois lines carry colours, which need a GUI application: one for the run, made before the
// first test and destroyed after the last, while Qt's own statics still exist.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new tessra::test::TQtApplicationEnvironment<QGuiApplication>("tessra_whois_tests"));

} // namespace
