#pragma once
// The screens bind their clicks with the interface's helper.
#include "ui/ButtonBinding.h"
