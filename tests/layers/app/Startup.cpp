// app/ makes the windows: it may include them.
#include "stock/Alarm.h"
