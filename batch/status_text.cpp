#include "batch/status_text.h"
