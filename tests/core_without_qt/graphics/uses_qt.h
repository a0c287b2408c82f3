// A core file that breaks the rule, for the test that checks core_without_qt.cmake finds it.
// Never compiled.
#pragma once

#include <QString>
#include <queue>
