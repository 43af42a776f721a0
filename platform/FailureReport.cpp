#include "platform/FailureReport.h"
