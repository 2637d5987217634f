// Typed dispatch: every one of the 511 signatures reaches its handler with its values, now (by
// count and by list) and after a delay; the delay in seconds; the client rule; the trigger-debugging line.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "tests/game/GameTestSupport.h"

namespace {

// One recorded argument: a float, or an integer, never both.
struct Seen {
    bool isFloat;
    float f;
    int d;
    // Floats are compared exactly, because the values are passed on without any arithmetic and
    // must arrive unchanged.
    bool operator==(const Seen& o) const { return isFloat == o.isFloat && (isFloat ? f == o.f : d == o.d); }
};

// The handlers leave their results in these globals, which the test clears or reads between calls.
std::vector<Seen> seen;
unsigned int seenSignature;

// The overload is picked by the handler's parameter type, so a record also shows whether a value
// arrived as a float or as an integer.
void Note(float f) { seen.push_back({true, f, 0}); }
void Note(int d) { seen.push_back({false, 0.0f, d}); }

template <unsigned int Mask, size_t I>
using ParamOf = std::conditional_t<((Mask >> I) & 1) != 0, float, int>;

class vxSignatureTest : public vxClass {
public:
    CLASS_PROTOTYPE(vxSignatureTest);

    // One template makes the handlers for the whole set of signatures. Its fold over the comma
    // operator runs from left to right, so seen keeps the order of the arguments.
    template <unsigned int Signature, class... A>
    void Handle(A... args) {
        seenSignature = Signature;
        (Note(args), ...);
    }
};

// Signature n args, mask m: 1 << (8 + n) | m, handled by Handle<signature, float or int ...>.
template <unsigned int N, unsigned int Mask, size_t... I>
constexpr vxEventHandler HandlerFor(std::index_sequence<I...>) {
    // With N = 3 and Mask = 5 this is Handle<0x805, float, int, float>. The number has to agree
    // with the signature that vxEventDef works out from the format "fdf".
    return vxEventHandlerFor<&vxSignatureTest::Handle<(1u << (8 + N)) | Mask, ParamOf<Mask, I>...>>();
}

struct SignatureEvents {
    // Holds two strings per event, its format and its name. Each is allocated on its own, so the
    // pointers handed to vxEventDef stay good when the vector grows or the struct moves.
    std::vector<std::unique_ptr<std::string>> formats;
    std::vector<std::unique_ptr<vxEventDef>> defs;
    // The entries point at the definitions held in defs, so both must live equally long.
    std::vector<vxEventCallback> callbacks;
};

template <unsigned int N, unsigned int... M>
void AddAll(SignatureEvents& all, std::integer_sequence<unsigned int, M...>) {
    auto add = [&](unsigned int mask, vxEventHandler handler) {
        std::string* format = new std::string;
        // Writes the letter for bit i at position i: mask 5 with three arguments gives "fdf", and
        // the event is called signature_fdf.
        for (unsigned int i = 0; i < N; i++) {
            *format += (mask >> i) & 1 ? 'f' : 'd';
        }
        all.formats.emplace_back(format);
        std::string name = "signature_" + *format;
        all.formats.emplace_back(new std::string(name));
        // formats.back() is the name that was added just before, so these lines must keep their
        // order.
        all.defs.emplace_back(new vxEventDef(all.formats.back()->c_str(), format->c_str()));
        all.callbacks.push_back({all.defs.back().get(), handler});
    };
    (add(M, HandlerFor<N, M>(std::make_index_sequence<N>())), ...);
}

// Built during static initialisation, before the event maps are sized.
SignatureEvents MakeSignatureEvents() {
    SignatureEvents all;
    // The one event without arguments has an empty format and is therefore called "signature_",
    // the name later tests look up.
    AddAll<0>(all, std::make_integer_sequence<unsigned int, 1>());
    AddAll<1>(all, std::make_integer_sequence<unsigned int, 2>());
    AddAll<2>(all, std::make_integer_sequence<unsigned int, 4>());
    AddAll<3>(all, std::make_integer_sequence<unsigned int, 8>());
    AddAll<4>(all, std::make_integer_sequence<unsigned int, 16>());
    AddAll<5>(all, std::make_integer_sequence<unsigned int, 32>());
    AddAll<6>(all, std::make_integer_sequence<unsigned int, 64>());
    AddAll<7>(all, std::make_integer_sequence<unsigned int, 128>());
    // The counts double from 1 to 256 and add up to 511 events.
    AddAll<8>(all, std::make_integer_sequence<unsigned int, 256>());
    // The entry with a null event ends the list. Without it a walk over the callbacks would run
    // past the vector.
    all.callbacks.push_back({nullptr, {nullptr, 0}});
    return all;
}
// Must stand above the record below, which takes callbacks.data(): statics of one file are
// initialised from top to bottom. The vector must not grow after that.
SignatureEvents signatureEvents = MakeSignatureEvents();

}  // namespace

// Written out by hand because the callbacks come from a vector built at start-up and not from a
// fixed list of EVENT lines.
vxClassRecord vxSignatureTest::Type("vxSignatureTest", "vxClass", signatureEvents.callbacks.data(),
                                    vxSignatureTest::CreateInstance,
                                    static_cast<classSpawnFunc_t>(&vxSignatureTest::Spawn),
                                    static_cast<classSaveFunc_t>(&vxSignatureTest::Save),
                                    static_cast<classRestoreFunc_t>(&vxSignatureTest::Restore));
vxClass* vxSignatureTest::CreateInstance() { return new vxSignatureTest; }
vxClassRecord* vxSignatureTest::GetType() const { return &vxSignatureTest::Type; }

namespace {

class EventDispatchTest : public GameSystemTest {
protected:
    // Argument i of the event with this signature: distinct per signature and position.
    static Seen Value(unsigned int signature, int i) {
        // For signature 0x805 (2053) the three values are 2053.25, -32849 and 2053.75. The factor
        // 16 leaves room for eight positions, so integers of different signatures never meet, and
        // the quarters are exact in a float.
        if ((signature >> i) & 1) {
            return {true, static_cast<float>(signature) + 0.25f * static_cast<float>(i + 1), 0};
        }
        return {false, 0.0f, -static_cast<int>(signature) * 16 - i};
    }
};

TEST_F(EventDispatchTest, EverySignatureReachesItsHandlerWithItsValues) {
    ASSERT_EQ(signatureEvents.defs.size(), 511u);
    vxSignatureTest obj;
    for (const auto& def : signatureEvents.defs) {
        unsigned int signature = def->GetSignature();
        int n = def->GetNumArgs();
        std::vector<vxEventArg> args;
        std::vector<Seen> expected;
        for (int i = 0; i < n; i++) {
            Seen v = Value(signature, i);
            args.push_back(v.isFloat ? vxEventArg(v.f) : vxEventArg(v.d));
            expected.push_back(v);
        }
        // The pointers are collected in a second loop, once args has stopped growing, since growth
        // would move its elements.
        std::vector<const vxEventArg*> pointers;
        for (const vxEventArg& a : args) {
            pointers.push_back(&a);
        }
        SCOPED_TRACE(def->GetName());

        seen.clear();
        // First route: the arguments go in as a count and a list of pointers.
        ASSERT_TRUE(obj.ProcessEventVarArgs(def.get(), n, pointers.data()));
        EXPECT_EQ(seenSignature, signature);
        EXPECT_TRUE(seen == expected);

        // The fixed-count calls pack their letters inline: the same handler, the same values.
        if (n <= 3) {
            seen.clear();
            const vxEventDef* ev = def.get();
            const bool called = n == 0   ? obj.ProcessEventNow(ev)
                                : n == 1 ? obj.ProcessEventNow1(ev, args[0])
                                : n == 2 ? obj.ProcessEventNow2(ev, args[0], args[1])
                                         : obj.ProcessEventNow3(ev, args[0], args[1], args[2]);
            ASSERT_TRUE(called);
            EXPECT_EQ(seenSignature, signature);
            EXPECT_TRUE(seen == expected);
        }

        seen.clear();
        // A delay of 0 still goes through the queue; the handler runs in ServiceEvents, not inside
        // this call.
        ASSERT_TRUE(obj.PostEventArgs(def.get(), 0, n, pointers.data()));
        vxEvent::ServiceEvents();
        EXPECT_EQ(seenSignature, signature);
        EXPECT_TRUE(seen == expected);
    }
}

TEST_F(EventDispatchTest, DelaysInSecondsAreTruncatedWholeMilliseconds) {
    struct Case {
        float seconds;
        int due;  // at game time 1000
    };
    // The product in milliseconds is cut towards zero, then added to 1000. So 0.0019 s is 1.9 ms
    // and gives 1001, and -0.0019 s gives 999. A NaN counts as no delay.
    const Case cases[] = {
        {0.25f, 1250},   {0.0019f, 1001}, {-0.0019f, 999},  {-0.5f, 500},
        {1.0001f, 2000}, {NAN, 1000},     {1e30f, INT_MAX}, {-1e30f, INT_MIN + 1000},
    };
    vxSignatureTest obj;
    game.time = 1000;
    const vxEventDef* ev = vxEventDef::FindEvent("signature_");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Empties the queue so that FirstQueued can be nothing but this case's event.
        vxEvent::ClearEventList();
        ASSERT_TRUE(obj.PostEventAfterSec(ev, c.seconds));
        ASSERT_NE(vxEvent::FirstQueued(), nullptr);
        // Out-of-range products saturate, and so does the due time rather than wrapping.
        EXPECT_EQ(vxEvent::FirstQueued()->GetTime(), c.due);
    }
}

class vxThreadLike : public vxClass {
public:
    // Answers with whichever record the test has put in the static pointer, so the object passes
    // for a class of that name without a declaration of its own.
    vxClassRecord* GetType() const override { return record; }
    static vxClassRecord* record;
};
vxClassRecord* vxThreadLike::record;

TEST_F(EventDispatchTest, ClientsQueueOnlyScriptThreadEventsOutsideMapStart) {
    // The classes are stopped before the local record is built, and the start that follows numbers
    // it with the others.
    vxClass::ShutdownClasses();
    vxClassRecord threadRecord("vxThread", "vxClass", nullptr, nullptr, &vxClass::Spawn, &vxClass::Save,
                               &vxClass::Restore);
    vxClass::InitClasses();
    // The script library registers its own "vxThread" too: take whichever record the lookup
    // finds, as the dispatch does.
    vxThreadLike::record = vxClassRecord::FindByName("vxThread");
    ASSERT_NE(vxThreadLike::record, nullptr);
    (void)threadRecord;
    {
        // Both objects live in an inner block, so they are gone before the classes are shut down.
        vxSignatureTest obj;
        vxThreadLike thread;
        game.isClient = true;
        game.gameState = GAME_STATE_RUNNING;
        // On a running client an ordinary object's event is dropped, yet the call still returns
        // true. The return value does not tell whether the event was queued.
        EXPECT_TRUE(obj.PostEventAfterMs(vxEventDef::FindEvent("signature_"), 0));
        EXPECT_EQ(vxEvent::NumQueued(), 0);
        EXPECT_TRUE(thread.PostEventAfterMs(&EV_Remove, 10));
        EXPECT_EQ(vxEvent::NumQueued(), 1);
        // While the map is loading, the same post from the same object does enter the queue.
        game.gameState = GAME_STATE_MAP_LOADING;
        EXPECT_TRUE(obj.PostEventAfterMs(vxEventDef::FindEvent("signature_"), 0));
        EXPECT_EQ(vxEvent::NumQueued(), 2);
        vxEvent::ClearEventList();
    }
    // threadRecord is a local, so the classes stop before it is destroyed, and the static pointer
    // that may refer to it is reset.
    vxClass::ShutdownClasses();
    vxThreadLike::record = nullptr;
}

// A test CVar record whose value the test sets.
class vxDebugTriggers : public vxCVar {
public:
    explicit vxDebugTriggers(int value) {
        integerValue = value;
        // The record refers to itself, so a variable redirected here with SetInternalVar finds the
        // value set above.
        internalVar = this;
    }
};

class vxTriggerTest : public vxEntity {
public:
    CLASS_PROTOTYPE(vxTriggerTest);
    // Does nothing, because the test looks at the line printed by the dispatch and not at the
    // handler.
    void Event_Activate(vxEntity*) {}
};

CLASS_DECLARATION(vxEntity, vxTriggerTest)
EVENT(EV_Activate, vxTriggerTest::Event_Activate)
END_CLASS

TEST_F(EventDispatchTest, TriggerDebuggingNamesTheActivator) {
    vxDebugTriggers on(1);
    // Redirects the global variable to the local record, which switches the debugging line on for
    // this test.
    g_debugTriggers.SetInternalVar(&on);
    vxTriggerTest door;
    door.SetName("door");
    vxEntity* player = game.Spawn(1, 1, "player");
    game.frameNum = 42;
    // A zero in place of the entity means no activator, which is printed as 'NULL'.
    vxEventArg nobody(0);
    EXPECT_TRUE(door.ProcessEventNow1(&EV_Activate, nobody));
    EXPECT_TRUE(door.ProcessEventNow1(&EV_Activate, player));
    EXPECT_EQ(game.printed, "42: 'door' activated by 'NULL'\n42: 'door' activated by 'player'\n");
    // Points the global back at itself before the local record dies. The same event then prints
    // nothing.
    g_debugTriggers.SetInternalVar(&g_debugTriggers);
    game.printed.clear();
    EXPECT_TRUE(door.ProcessEventNow1(&EV_Activate, player));
    EXPECT_EQ(game.printed, "");
}

}  // namespace
