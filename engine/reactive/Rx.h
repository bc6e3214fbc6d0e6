#pragma once
// Reactive values and streams, all in one include.
#include "engine/reactive/Clock.h"
#include "engine/reactive/Disposable.h"
#include "engine/reactive/Observable.h"
#include "engine/reactive/ReactiveCollection.h"
#include "engine/reactive/ReactiveDictionary.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/reactive/Subject.h"
