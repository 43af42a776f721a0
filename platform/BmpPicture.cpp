#include "platform/BmpPicture.h"
