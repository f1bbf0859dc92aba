#include "windowregistry.h"
namespace tarnivo::win { HWND RegisterWindow(QWidget *, QWidget *) { static long n; return reinterpret_cast<HWND>(++n); } }
