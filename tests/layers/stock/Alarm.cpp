// A window reaching up into app/ for the main window: refused.
#include "stock/Alarm.h"

#include "app/MainUnit.h"
