// The level meter: while s_showLevelMeter is on, placing the listener gives the first stage of
// the meter's GUI material the sound system's picture, once; without the variable or without
// the material nothing is made.
#include <gtest/gtest.h>

#include "renderer/Cinematic.h"
#include "renderer/Material.h"
#include "sound/SoundSystemLocal.h"
#include "tests/sound/SoundWorldTestSupport.h"

namespace {

const char* const METER_MATERIAL = "guis/assets/soundmeter/audiobg";

// The meter's material with one bare stage, found only by its name and never made as a default.
class vxMeterDecls : public vxShaderDecls {
public:
    vxMeterDecls() {
        meter.numStages = 1;
        meter.stages = new materialStage_t[1];
    }
    ~vxMeterDecls() override { meter.FreeData(); }
    const vxMaterial* FindMaterial(const char* name, bool makeDefault) override {
        EXPECT_FALSE(makeDefault) << name;
        return present && vxStr::CompareNoCase(name, METER_MATERIAL) == 0 ? &meter : nullptr;
    }
    vxMaterial meter;
    bool present = true;
};

class SoundLevelMeterMaterialTest : public SoundWorldFixture {
protected:
    void TearDown() override {
        s_showLevelMeter.SetBool(false);
        SoundWorldFixture::TearDown();
    }
    void Place(int gameTime) { world->PlaceListener(vxVec3(0, 0, 0), Identity3(), 1, gameTime, vxStr("Room")); }
    const vxCinematic* MeterVideo() const { return meterDecls.meter.GetStage(0)->texture.cinematic; }

    vxMeterDecls meterDecls;
    vxScopedGlobal<vxDeclManager> useMeterDecls{declManager, &meterDecls};
};

TEST_F(SoundLevelMeterMaterialTest, ListenerPlacementGivesTheMeterMaterialItsWindowOnce) {
    Place(1000);
    EXPECT_EQ(MeterVideo(), nullptr) << "off by default";

    s_showLevelMeter.SetBool(true);
    meterDecls.present = false;
    Place(1016);
    EXPECT_EQ(MeterVideo(), nullptr) << "no material, nothing to give";

    meterDecls.present = true;
    Place(1032);
    const vxSndWindow* window = dynamic_cast<const vxSndWindow*>(MeterVideo());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->showWaveform) << "the level meter, not the waveform";
    Place(1048);
    EXPECT_EQ(MeterVideo(), window) << "kept, not replaced";
}

}  // namespace
