#pragma once

// The main window's form, generated from mainwindow.ui by the library's uic step. Including it
// through this header lets code outside the library (tests) use the form without a uic step
// of its own.
#include "ui_mainwindow.h"
