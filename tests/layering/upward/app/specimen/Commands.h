#pragma once
#include "image/Helper.h"
