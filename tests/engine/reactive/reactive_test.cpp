/*
 * Checks the reactive library through its public calls: subscribers note what reaches them, and
 * the tests compare those notes, order included, with an expected list. Properties hand over their
 * current value on subscribing, subjects do not, and operators, collections and timers are built
 * or observed through the same Subscribe call. A value raised from inside a handler waits until
 * the round in progress has ended, which several expected orders depend on. Subscriptions end
 * through a Disposable, a set of them, or the life of an owner. The timer tests share one static
 * Clock, which moves when a test calls Clock::Update and has to be reset between tests.
 */
#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/reactive/Rx.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine::rx;

namespace {

// Records what a subscriber saw; "C" marks completion.
struct Recorder {
    // Values are kept as text in order of arrival, so one list can show both values and the
    // completion mark.
    std::vector<std::string> seen;
    template <typename T>
    Observer<T> Make() {
        // Both callbacks capture this, so the Recorder must stay alive and in place for as long as
        // its subscription can still be notified.
        return Observer<T>{[this](const T& v) { seen.push_back(std::to_string(v)); }, [this] { seen.push_back("C"); }};
    }
};

using Strings = std::vector<std::string>;

// An owner in the shape of a component: it exposes its life.
struct FakeOwner {
    engine::LifeToken life;
    engine::LifeToken& Life() { return life; }
};

}  // namespace

// ---- ReactiveProperty -----------------------------------------------------------------------------

TEST(RxProperty, PublishesOnlyChangesAndHandsTheCurrentValueToNewSubscribers) {
    struct Case {
        const char* name;
        int initial;
        std::vector<int> sets;
        Strings expected;
    };
    // A set is compared with the value held at that moment, not with earlier ones. In the last row
    // 3 is handed over on subscribing, 4 differs from 3, and 3 then differs from 4, so all three
    // appear.
    const Case cases[] = {
        {"no sets: only the current value", 5, {}, {"5"}},
        {"equal set is silent", 5, {5, 5}, {"5"}},
        {"each change once", 0, {1, 1, 2, 1}, {"0", "1", "2", "1"}},
        {"back to the start is a change", 3, {4, 3}, {"3", "4", "3"}},
    };
    for (const auto& c : cases) {
        ReactiveProperty<int> p(c.initial);
        Recorder r;
        // Subscribing delivers the initial value at once, which is why each expected list starts
        // with it. The returned handle is dropped, yet later values still arrive: letting go of a
        // handle does not unsubscribe.
        p.Subscribe(r.Make<int>());
        for (int v : c.sets) p.SetValue(v);
        EXPECT_EQ(r.seen, c.expected) << c.name;
        // A subscriber arriving later is handed only the value as it is now.
        Recorder late;
        // In the row that sets 1, 1, 2, 1 this subscriber gets a single "1" and none of the
        // history.
        p.Subscribe(late.Make<int>());
        EXPECT_EQ(late.seen, Strings{std::to_string(p.Value())}) << c.name;
    }
}

TEST(RxProperty, ValuesWithoutEqualityPublishEverySet) {
    // Has no operator==, so the property has no means of telling that a new value equals the old
    // one.
    struct Opaque {
        int n;
    };
    ReactiveProperty<Opaque> p(Opaque{1});
    int seen = 0;
    p.Subscribe([&](const Opaque&) { ++seen; });
    p.SetValue(Opaque{1});
    p.SetValue(Opaque{1});
    // One call on subscribing plus one for each of the two sets, though the contents are the same.
    EXPECT_EQ(seen, 3);
}

TEST(RxProperty, ForcedNotifyPublishesEqualValuesAndInPlaceChanges) {
    ReactiveProperty<int> p(1);
    Recorder r;
    p.Subscribe(r.Make<int>());
    // SetValue(1) would be silent here because the value is already 1; the forced form skips that
    // comparison and gives the second "1" in the list.
    p.SetValueAndForceNotify(1);
    p.SetValueAndForceNotify(2);
    EXPECT_EQ(r.seen, (Strings{"1", "1", "2"}));

    ReactiveProperty<std::vector<int>> list;
    int notifications = 0;
    size_t lastSize = 99;
    list.Subscribe([&](const std::vector<int>& v) {
        ++notifications;
        lastSize = v.size();
    });
    list.MutableValue().push_back(7);  // changed in place: nobody is told yet
    // The one notification so far is the hand-over of the empty list on subscribing.
    EXPECT_EQ(notifications, 1);
    // Needed after a change through MutableValue, since subscribers learn of the new contents only
    // from this call. The size they then see is 1.
    list.ForceNotify();
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(lastSize, 1u);
}

TEST(RxProperty, DisposingDuringANotificationStopsExactlyThoseSubscribers) {
    ReactiveProperty<int> p(0);
    Strings log;
    // Declared ahead of A because its handler captures c by reference, while the handle itself is
    // filled in further down.
    Disposable b, c;
    // A disposes C (later in the list) and itself when it sees 1.
    Disposable a = p.Subscribe([&](const int& v) {
        log.push_back(fmt::format("A{}", v));
        // The handler already runs with 0 inside Subscribe, before a has been given its value.
        // Acting on 1 alone keeps the handles untouched until all three are set.
        if (v == 1) {
            c.Dispose();
            a.Dispose();
        }
    });
    b = p.Subscribe([&](const int& v) { log.push_back(fmt::format("B{}", v)); });
    c = p.Subscribe([&](const int& v) { log.push_back(fmt::format("C{}", v)); });
    // Drops A0, B0 and C0, which came from subscribing.
    log.clear();
    p.SetValue(1);
    p.SetValue(2);
    // In the round for 1, A removes C and itself, B is still told, and C is skipped although its
    // turn had not come yet. The round for 2 then finds B alone.
    EXPECT_EQ(log, (Strings{"A1", "B1", "B2"}));
    EXPECT_EQ(p.ObserverCount(), 1u);
    EXPECT_TRUE(a.IsDisposed());
    EXPECT_TRUE(c.IsDisposed());
    EXPECT_FALSE(b.IsDisposed());
}

TEST(RxProperty, ASetDuringANotificationIsDeliveredAfterTheRoundInOrder) {
    ReactiveProperty<int> p(0);
    Strings log;
    p.Subscribe([&](const int& v) {
        log.push_back(fmt::format("A{}", v));
        if (v == 1) {
            // The stored value changes immediately, but the notification for 2 is queued behind
            // the one for 1. Delivering it on the spot would give A1, A2, B2, B1 and leave B with
            // a stale last value.
            p.SetValue(2);
            EXPECT_EQ(p.Value(), 2);  // already the newest value
        }
    });
    p.Subscribe([&](const int& v) { log.push_back(fmt::format("B{}", v)); });
    log.clear();
    p.SetValue(1);
    // B sees 1 before 2, never the other way round.
    EXPECT_EQ(log, (Strings{"A1", "B1", "A2", "B2"}));
    EXPECT_EQ(p.Value(), 2);
}

TEST(RxProperty, SubscribingDuringANotificationGetsTheCurrentValueOnce) {
    ReactiveProperty<int> p(0);
    Strings log;
    bool added = false;
    p.Subscribe([&](const int& v) {
        if (v == 1 && !added) {
            added = true;
            p.SetValue(2);  // queued behind the round
            // At this point the value is already 2 while its round is still pending. The newcomer
            // is handed 2 on subscribing and must be left out of the pending round, or "late2"
            // would appear twice.
            p.Subscribe([&](const int& w) { log.push_back(fmt::format("late{}", w)); });
        }
    });
    p.SetValue(1);
    p.SetValue(3);
    EXPECT_EQ(log, (Strings{"late2", "late3"}));
}

TEST(RxProperty, ReadOnlyViewsAndDerivedPropertiesFollowTheirSource) {
    // Held by pointer so the test can destroy the property and then read the view.
    std::unique_ptr<ReactiveProperty<int>> p = std::make_unique<ReactiveProperty<int>>(1);
    ReadOnlyReactiveProperty<int> view = p->ReadOnly();
    // The 0 is a starting value that the subscriber below does not see: Select passes on the
    // current 1 as soon as it is followed, so the derived property already holds 2.
    ReadOnlyReactiveProperty<int> doubled = p->Select([](const int& v) { return v * 2; }).ToReadOnlyReactiveProperty(0);
    Recorder r;
    doubled.Subscribe(r.Make<int>());
    p->SetValue(4);
    EXPECT_EQ(view.Value(), 4);
    EXPECT_EQ(doubled.Value(), 8);
    doubled.Dispose();  // stops following
    p->SetValue(5);
    EXPECT_EQ(doubled.Value(), 8);
    // No "C" follows the 8: disposing this derived property ends its following without a
    // completion reaching the recorder.
    EXPECT_EQ(r.seen, (Strings{"2", "8"}));
    // The view is still alive here, so a read-only view does not count as an observer.
    EXPECT_EQ(p->ObserverCount(), 0u);
    p.reset();  // the view shares the state: still readable
    EXPECT_EQ(view.Value(), 5);
}

TEST(RxProperty, DisposeCompletesSubscribers) {
    ReactiveProperty<int> p(1);
    Recorder r;
    p.Subscribe(r.Make<int>());
    p.Dispose();
    // After Dispose the value can still be set and read, but nobody is notified of it.
    p.SetValue(2);
    EXPECT_EQ(p.Value(), 2);
    Recorder late;
    p.Subscribe(late.Make<int>());
    EXPECT_EQ(r.seen, (Strings{"1", "C"}));
    // A subscriber to a disposed property gets the completion without the current value.
    EXPECT_EQ(late.seen, (Strings{"C"}));
}

// ---- Subject --------------------------------------------------------------------------------------

TEST(RxSubject, DeliversToCurrentSubscribersAndEndsOnCompleted) {
    Subject<int> s;
    Recorder early;
    s.Subscribe(early.Make<int>());
    s.OnNext(1);
    // Joins after 1 was sent and misses it, because a subject does not replay its last value as a
    // property does.
    Recorder late;
    s.Subscribe(late.Make<int>());
    s.OnNext(2);
    s.OnCompleted();
    // Ignored, as the subject has completed. Someone subscribing after that is told of the
    // completion at once.
    s.OnNext(3);
    Recorder after;
    s.Subscribe(after.Make<int>());
    EXPECT_EQ(early.seen, (Strings{"1", "2", "C"}));
    EXPECT_EQ(late.seen, (Strings{"2", "C"}));
    EXPECT_EQ(after.seen, (Strings{"C"}));
    EXPECT_FALSE(s.HasObservers());
}

TEST(RxSubject, AnEventRaisedFromAHandlerReachesEveryoneAfterTheCurrentOne) {
    Subject<int> s;
    Strings log;
    s.Subscribe([&](const int& v) {
        log.push_back(fmt::format("A{}", v));
        // The nested event is queued, and the limit of 3 ends the chain. Plain recursion would log
        // A1, A2, A3, B3, B2, B1 instead.
        if (v < 3) s.OnNext(v + 1);
    });
    s.Subscribe([&](const int& v) { log.push_back(fmt::format("B{}", v)); });
    s.OnNext(1);
    EXPECT_EQ(log, (Strings{"A1", "B1", "A2", "B2", "A3", "B3"}));
}

TEST(RxSubject, DestroyingTheSubjectFromItsOwnNotificationIsSafe) {
    auto s = std::make_unique<Subject<Unit>>();
    int calls = 0;
    s->Subscribe([&](const Unit&) {
        ++calls;
        // Destroys the subject while its own OnNext is still on the call stack. The second
        // subscriber can be reached only if the round keeps what it walks through alive
        // independently of the subject.
        s.reset();
    });
    s->Subscribe([&](const Unit&) { ++calls; });
    s->OnNext();
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(calls, 2);  // the round in progress finishes
}

// ---- operators ------------------------------------------------------------------------------------

TEST(RxOperators, CombineLatestEmitsOnlyOnceEverySourceHasAValue) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, int>> pushes;  // 'a', 'b' or 'c' gets a value
        Strings expected;
    };
    // In the last row c=1 and b=2 give nothing, a=3 completes the set as "321", and from then on a
    // single new value is joined with the latest of the other two: "421", then "451".
    const Case cases[] = {
        {"nothing until all three", {{'a', 1}, {'b', 2}, {'a', 3}}, {}},
        {"first emission when the last one arrives", {{'a', 1}, {'b', 2}, {'c', 3}}, {"123"}},
        {"then on every value", {{'c', 1}, {'b', 2}, {'a', 3}, {'a', 4}, {'b', 5}}, {"321", "421", "451"}},
    };
    for (const auto& c : cases) {
        Subject<int> a, b, cc;
        Strings got;
        CombineLatest([](int x, int y, int z) { return fmt::format("{}{}{}", x, y, z); }, a, b,
                      cc)
            .Subscribe([&](const std::string& v) { got.push_back(v); });
        // The conditional yields a reference to one of the three subjects, so the value is pushed
        // into that subject and not into a copy.
        for (auto [who, v] : c.pushes) (who == 'a' ? a : who == 'b' ? b : cc).OnNext(v);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(RxOperators, CombineLatestOfPropertiesStartsAtOnceAndAListVersionKeepsSourceOrder) {
    ReactiveProperty<int> energy(5), maxEnergy(10);
    Strings got;
    // Both properties already hold a value, so "5/10" arrives during Subscribe and each later
    // change emits once.
    energy.CombineLatest(maxEnergy, [](int e, int m) { return fmt::format("{}/{}", e, m); })
        .Subscribe([&](const std::string& s) { got.push_back(s); });
    energy.SetValue(4);
    maxEnergy.SetValue(12);
    EXPECT_EQ(got, (Strings{"5/10", "4/10", "4/12"}));

    Subject<int> x, y;
    std::vector<std::vector<int>> lists;
    CombineLatest(std::vector<Observable<int>>{x.AsObservable(), y.AsObservable()}).Subscribe([&](const std::vector<int>& v) {
        lists.push_back(v);
    });
    // y speaks first, but the list follows the order in which the sources were passed: x=1 and y=2
    // come out as {1, 2}.
    y.OnNext(2);
    x.OnNext(1);
    y.OnNext(3);
    EXPECT_EQ(lists, (std::vector<std::vector<int>>{{1, 2}, {1, 3}}));
}

TEST(RxOperators, FilterMapAndWindowOperators) {
    Subject<int> s;
    Strings where, select, skip, distinct, pairs, first, firstOdd, take2, start;
    s.Where([](const int& v) { return v % 2 == 0; }).Subscribe([&](const int& v) { where.push_back(std::to_string(v)); });
    // Maps to another type, here a row of v stars, so the downstream value need not match the
    // source's.
    s.Select([](const int& v) { return std::string(size_t(v), '*'); }).Subscribe([&](const std::string& v) {
        select.push_back(v);
    });
    s.Skip(2).Subscribe([&](const int& v) { skip.push_back(std::to_string(v)); });
    s.DistinctUntilChanged().Subscribe([&](const int& v) { distinct.push_back(std::to_string(v)); });
    // The first value is just remembered, so four inputs give three pairs.
    s.Pairwise().Subscribe([&](const Pair<int>& p) { pairs.push_back(fmt::format("{}>{}", p.previous, p.current)); });
    s.First().Subscribe([&](const int& v) { first.push_back(std::to_string(v)); }, [&] { first.push_back("C"); });
    // The condition is applied before taking: both 2s are passed over, then 3 is delivered and
    // completes the stream.
    s.First([](const int& v) { return v % 2 == 1; }).Subscribe([&](const int& v) { firstOdd.push_back(std::to_string(v)); },
                                                               [&] { firstOdd.push_back("C"); });
    s.Take(2).Subscribe([&](const int& v) { take2.push_back(std::to_string(v)); }, [&] { take2.push_back("C"); });
    s.StartWith(0).Subscribe([&](const int& v) { start.push_back(std::to_string(v)); });
    // The repeated 2 tells DistinctUntilChanged apart from the plain operators, and the values
    // after it show that First and Take have stopped.
    for (int v : {2, 2, 3, 4}) s.OnNext(v);
    EXPECT_EQ(where, (Strings{"2", "2", "4"}));
    EXPECT_EQ(select, (Strings{"**", "**", "***", "****"}));
    EXPECT_EQ(skip, (Strings{"3", "4"}));
    EXPECT_EQ(distinct, (Strings{"2", "3", "4"}));
    EXPECT_EQ(pairs, (Strings{"2>2", "2>3", "3>4"}));
    EXPECT_EQ(first, (Strings{"2", "C"}));
    EXPECT_EQ(firstOdd, (Strings{"3", "C"}));
    EXPECT_EQ(take2, (Strings{"2", "2", "C"}));
    EXPECT_EQ(start, (Strings{"0", "2", "2", "3", "4"}));
    // Completed operators let go of their source: only Where, Select, Skip, Distinct, Pairwise, StartWith remain.
    EXPECT_EQ(s.ObserverCount(), 6u);
}

TEST(RxOperators, FirstOfAPropertyTakesTheCurrentValueAndReleasesTheProperty) {
    ReactiveProperty<int> p(7);
    Strings got;
    // The property hands over 7 inside Subscribe, so the stream completes before Subscribe has
    // even returned. The source must be released in that case too.
    p.First().Subscribe([&](const int& v) { got.push_back(std::to_string(v)); }, [&] { got.push_back("C"); });
    p.SetValue(8);
    EXPECT_EQ(got, (Strings{"7", "C"}));
    EXPECT_FALSE(p.HasObservers());
}

TEST(RxOperators, MergeInterleavesAndCompletesWhenAllSourcesHave) {
    Subject<int> a, b;
    ReactiveProperty<int> c(9);
    Recorder r;
    // The 9 from the property comes first, since it is delivered on subscribing.
    Merge(a, b, c).Subscribe(r.Make<int>());
    a.OnNext(1);
    b.OnNext(2);
    // One finished source does not finish the merge; b and c still get through. Disposing the
    // property further down counts as its completion and brings the "C".
    a.OnCompleted();
    b.OnNext(3);
    b.OnCompleted();
    c.SetValue(4);
    c.Dispose();
    EXPECT_EQ(r.seen, (Strings{"9", "1", "2", "3", "4", "C"}));
}

TEST(RxOperators, DisposingADerivedSubscriptionReleasesEverySource) {
    Subject<int> a;
    ReactiveProperty<int> b(0);
    // Each source sits behind an operator, so disposing the outer handle has to travel through
    // Where and Skip to reach a and b.
    auto d = CombineLatest(a.Where([](const int&) { return true; }), b.Skip(1)).Subscribe([](const auto&) {});
    EXPECT_TRUE(a.HasObservers());
    EXPECT_TRUE(b.HasObservers());
    d.Dispose();
    EXPECT_FALSE(a.HasObservers());
    EXPECT_FALSE(b.HasObservers());
}

// ---- disposables and lifetimes ---------------------------------------------------------------------

TEST(RxDisposables, CompositeDisposesAllAndIsSafeFromInsideANotification) {
    Subject<int> s;
    Strings log;
    {
        CompositeDisposable set;
        s.Subscribe([&](const int& v) {
             log.push_back(fmt::format("A{}", v));
             set.Dispose();  // ends both, including the one being notified
         }).AddTo(set);
        s.Subscribe([&](const int& v) { log.push_back(fmt::format("B{}", v)); }).AddTo(set);
        // A disposes the set during this round, so B is dropped before its turn and the next value
        // reaches nobody.
        s.OnNext(1);
        s.OnNext(2);
        EXPECT_TRUE(set.IsDisposed());
        bool disposedAtOnce = false;
        // A disposed set keeps nothing: what is added to it is disposed on the spot, so a late
        // subscription cannot leak.
        set.Add(Disposable::Create([&] { disposedAtOnce = true; }));
        EXPECT_TRUE(disposedAtOnce);
    }
    EXPECT_EQ(log, (Strings{"A1"}));
    EXPECT_FALSE(s.HasObservers());

    // A set going out of scope disposes what it holds.
    {
        CompositeDisposable scoped;
        s.Subscribe([&](const int&) { log.push_back("scoped"); }).AddTo(scoped);
        EXPECT_EQ(scoped.Count(), 1u);
    }
    // The scoped subscription ended with its block, so this value adds nothing to the log.
    s.OnNext(3);
    EXPECT_EQ(log, (Strings{"A1"}));

    SerialDisposable serial;
    int firstDisposed = 0;
    serial.Set(Disposable::Create([&] { ++firstDisposed; }));
    // Replacing the held disposable disposes the earlier one.
    serial.Set(Disposable::Create([] {}));
    EXPECT_EQ(firstDisposed, 1);
}

TEST(RxDisposables, SubscriptionsBoundToAnOwnersLifeEndWithIt) {
    ReactiveProperty<int> p(0);
    int ownerSaw = 0, tokenSaw = 0;
    auto owner = std::make_unique<FakeOwner>();
    engine::LifeToken token;
    p.Subscribe([&](const int&) { ++ownerSaw; }).AddTo(*owner);
    p.Subscribe([&](const int&) { ++tokenSaw; }).AddTo(token);
    p.SetValue(1);
    owner.reset();  // destroying the owner ends its life
    token.Kill();
    p.SetValue(2);
    // The two calls are the 0 on subscribing and the 1; the 2 was set after both lives had ended.
    EXPECT_EQ(ownerSaw, 2);
    EXPECT_EQ(tokenSaw, 2);
    EXPECT_FALSE(p.HasObservers());

    // Binding to a life that has already ended disposes at once.
    int deadSaw = 0;
    // Subscribe runs before AddTo, so the current value 2 is still delivered once. The dead token
    // then disposes the subscription, and the 3 is not seen.
    p.Subscribe([&](const int&) { ++deadSaw; }).AddTo(token);
    p.SetValue(3);
    EXPECT_EQ(deadSaw, 1);
}

// ---- collections ------------------------------------------------------------------------------------

TEST(RxCollection, PublishesEachOperationWithItsIndex) {
    ReactiveCollection<int> c;
    Strings events;
    c.ObserveAdd().Subscribe([&](const auto& e) { events.push_back(fmt::format("add {}:{}", e.index, e.value)); });
    c.ObserveRemove().Subscribe([&](const auto& e) { events.push_back(fmt::format("remove {}:{}", e.index, e.value)); });
    c.ObserveReplace().Subscribe([&](const auto& e) {
        events.push_back(fmt::format("replace {}:{}>{}", e.index, e.oldValue, e.newValue));
    });
    c.ObserveMove().Subscribe([&](const auto& e) {
        events.push_back(fmt::format("move {}>{}:{}", e.oldIndex, e.newIndex, e.value));
    });
    c.ObserveReset().Subscribe([&](const Unit&) { events.push_back("reset"); });
    c.ObserveCountChanged().Subscribe([&](const int& n) { events.push_back(fmt::format("count {}", n)); });

    c.Add(10);
    c.Add(20);
    // Inserting in front shifts the others: the list is now 5, 10, 20, so index 2 in the following
    // Set is the 20.
    c.Insert(0, 5);
    c.Set(2, 21);
    // Takes 5 out and puts it at index 2, leaving 10, 21, 5. The count is unchanged, so no count
    // event follows a move or a replace.
    c.Move(0, 2);
    EXPECT_TRUE(c.Remove(10));
    EXPECT_FALSE(c.Remove(99));
    // Two items are left, but they get no remove events: one reset and the new count stand for
    // them.
    c.Clear();
    const Strings expected = {"add 0:10", "count 1",       "add 1:20",  "count 2", "add 0:5",
                              "count 3",  "replace 2:20>21", "move 0>2:5", "remove 0:10", "count 2",
                              "reset",    "count 0"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(c.Count(), 0);
}

TEST(RxCollection, OutOfRangeIndexIsLoggedAndChangesNothing) {
    engine::LogCapture capture;
    ReactiveCollection<int> c(std::vector<int>{1, 2});
    int events = 0;
    c.ObserveRemove().Subscribe([&](const auto&) { ++events; });
    c.ObserveReplace().Subscribe([&](const auto&) { ++events; });
    // The list holds two items, so index 2 is just past the last one.
    c.RemoveAt(2);
    c.Set(-1, 0);
    c.Move(0, 5);
    c.Insert(3, 0);
    EXPECT_EQ(events, 0);
    // The counter above watches removes and replaces; comparing the contents also covers the
    // refused Move and Insert.
    EXPECT_EQ(c.Items(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(capture.Contains("ReactiveCollection.RemoveAt: index 2 out of range (count 2)"));
    // One line for each of the four refused calls.
    EXPECT_EQ(capture.Lines().size(), 4u);
}

TEST(RxDictionary, AddReplaceRemoveAndAResetWithoutRemoveEvents) {
    ReactiveDictionary<std::string, int> d;
    Strings events;
    d.ObserveAdd().Subscribe([&](const auto& e) { events.push_back(fmt::format("add {}={}", e.key, e.value)); });
    d.ObserveReplace().Subscribe([&](const auto& e) {
        events.push_back(fmt::format("replace {}={}>{}", e.key, e.oldValue, e.newValue));
    });
    d.ObserveRemove().Subscribe([&](const auto& e) { events.push_back(fmt::format("remove {}={}", e.key, e.value)); });
    d.ObserveReset().Subscribe([&](const Unit&) { events.push_back("reset"); });
    d.Set("wheel", 1);
    // Set adds when the key is absent and replaces when it is present.
    d.Set("wheel", 2);
    // Add refuses a key that exists and publishes nothing; the value stays 2, as the later "remove
    // wheel=2" confirms.
    EXPECT_FALSE(d.Add("wheel", 5));
    EXPECT_TRUE(d.Add("cabin", 1));
    d.Set("cabin", 1);  // replace is published even when equal
    EXPECT_TRUE(d.Remove("wheel"));
    EXPECT_FALSE(d.Remove("wheel"));
    d.Clear();
    const Strings expected = {"add wheel=1", "replace wheel=1>2", "add cabin=1", "replace cabin=1>1", "remove wheel=2", "reset"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.GetOr("cabin", -1), -1);
}

// ---- clock-driven streams ---------------------------------------------------------------------------

class RxClockTest : public ::testing::Test {
protected:
    // The Clock is shared by the whole process, so it is reset on both sides of a test to keep
    // leftover timers from ticking in another one.
    void SetUp() override { Clock::Reset(); }
    void TearDown() override { Clock::Reset(); }
};

TEST_F(RxClockTest, IntervalAndTimerFollowTheirClockAndStopAtTimeScaleZero) {
    struct Frame {
        double scaled, unscaled;
    };
    struct Case {
        const char* name;
        TimeKind kind;
        bool timer;  // Timer(0.5) rather than Interval(0.5)
        std::vector<Frame> frames;
        Strings expected;
    };
    // Adds up to 0.25 s of scaled time against 1 s unscaled, so a 0.5 s period elapses twice on
    // the unscaled clock and not at all on the scaled one.
    const std::vector<Frame> paused = {{0, 0.25}, {0, 0.25}, {0, 0.25}, {0.25, 0.25}};
    // A frame of 1.6 s passes 0.5, 1.0 and 1.5, hence three ticks in one update. At half speed
    // four frames of 0.125 reach exactly 0.5 on the last. Quarters and eighths add up exactly in
    // binary, so those rows do not hinge on rounding.
    const Case cases[] = {
        {"scaled interval, normal time", TimeKind::Scaled, false, {{0.25, 0.25}, {0.25, 0.25}, {0.25, 0.25}, {0.25, 0.25}}, {"0", "1"}},
        {"scaled interval at time scale 0 waits", TimeKind::Scaled, false, paused, {}},
        {"unscaled interval at time scale 0 runs", TimeKind::Unscaled, false, paused, {"0", "1"}},
        {"one long frame emits each period", TimeKind::Scaled, false, {{1.6, 1.6}}, {"0", "1", "2"}},
        {"scaled timer, half speed", TimeKind::Scaled, true, {{0.125, 0.25}, {0.125, 0.25}, {0.125, 0.25}, {0.125, 0.25}}, {"0", "C"}},
        {"unscaled timer at time scale 0", TimeKind::Unscaled, true, paused, {"0", "C"}},
        {"scaled timer at time scale 0", TimeKind::Scaled, true, paused, {}},
    };
    for (const auto& c : cases) {
        Clock::Reset();
        Recorder r;
        auto src = c.timer ? Timer(0.5, c.kind) : Interval(0.5, c.kind);
        auto d = src.Subscribe(r.Make<int64_t>());
        for (auto f : c.frames) Clock::Update(f.scaled, f.unscaled);
        EXPECT_EQ(r.seen, c.expected) << c.name;
        // The observer points into r, which ends with this pass of the loop, while the Clock lives
        // on.
        d.Dispose();
    }
}

TEST_F(RxClockTest, TimerWithPeriodAndDisposalFromTheTick) {
    Strings got;
    Disposable d;
    // The first tick is due after 0.3 s and the next ones 0.1 s apart. Ten updates leave room for
    // several more, so stopping at "2" shows that disposal from within the tick takes effect.
    d = Timer(0.3, 0.1).Subscribe([&](const int64_t& n) {
        got.push_back(std::to_string(n));
        if (n == 2) d.Dispose();
    });
    for (int i = 0; i < 10; ++i) Clock::Update(0.1, 0.1);
    EXPECT_EQ(got, (Strings{"0", "1", "2"}));
    EXPECT_EQ(Clock::ActiveCount(), 0u);
}

TEST_F(RxClockTest, ATimerStartedDuringAnUpdateCountsFromTheNextOne) {
    Strings got;
    Disposable inner;
    auto outer = Timer(0.1).Subscribe([&](const int64_t&) {
        // Started inside an update of 0.1 s. If that same update counted towards it, it would fire
        // at once; it has to wait for the next one. The handle lives outside the callback, so it
        // outlasts it.
        inner = Timer(0.1).Subscribe([&](const int64_t& n) { got.push_back(fmt::format("inner{}", n)); });
    });
    Clock::Update(0.1, 0.1);
    EXPECT_TRUE(got.empty());
    Clock::Update(0.1, 0.1);
    EXPECT_EQ(got, (Strings{"inner0"}));
}

TEST_F(RxClockTest, EveryValueChangedReportsAtOnceThenOnChangeUntilTheOwnerDies) {
    int value = 1;
    Strings got;
    engine::LifeToken life;
    // The lambda is polled rather than told of changes, so a new value shows up at the next
    // Clock::Update.
    EveryValueChanged<int>(life.Watch(), [&] { return value; })
        .Subscribe([&](const int& v) { got.push_back(std::to_string(v)); }, [&] { got.push_back("C"); });
    Clock::Update(0.016, 0.016);
    value = 2;
    Clock::Update(0.016, 0.016);
    Clock::Update(0.016, 0.016);
    value = 3;
    // The life ends after the change to 3 but before the next poll, so that update completes the
    // stream and the 3 is not reported.
    life.Kill();
    Clock::Update(0.016, 0.016);
    EXPECT_EQ(got, (Strings{"1", "2", "C"}));
    EXPECT_EQ(Clock::ActiveCount(), 0u);
}
