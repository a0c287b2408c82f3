# A core folder that breaks the rule, for the test that checks core_without_qt.cmake finds it.
find_package(Qt6 REQUIRED COMPONENTS Core)
