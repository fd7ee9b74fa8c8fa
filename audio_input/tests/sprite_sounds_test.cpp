// Sound items of sprite files made into sound buffers and played.
#include "audio_input/sprite_sounds.h"

#include "audio_fixture.h"
#include "audio_input/direct_sound.h"
#include "graphics/sprites/sprite_file.h"

namespace {

using audio_test::AudioTest;
using audio_test::MakeWave;

// An "SPA2" file without textures or parts and one animation.
std::vector<std::uint8_t> SpriteFile(const std::string& commands) {
    std::vector<std::uint8_t> bytes = {'S', 'P', 'A', '2', 0, 0, 0, 0, 0, 0, 1, 0};
    // The record is left zero apart from its first byte, the text offset at 32 and the text length
    // at 34.
    std::vector<std::uint8_t> record(36, 0);
    record[0] = 'A';
    const std::size_t text = 12 + 36;
    // The commands start at byte 48, behind the 12-byte header and the single 36-byte record.
    // Offset and length are each stored in one byte here, so a command string must stay below 256
    // characters.
    record[32] = static_cast<std::uint8_t>(text);
    record[34] = static_cast<std::uint8_t>(commands.size());
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), commands.begin(), commands.end());
    return bytes;
}

class SpriteSoundsTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // Only "step" gets a file; a test that names another sound exercises the missing-file
        // path.
        WriteFile("sound\\step.wav", MakeWave(std::vector<std::uint8_t>(4000, 0x10)));
        InstallSpriteSounds();
    }
    void TearDown() override {
        RemoveSpriteSounds();
        AudioTest::TearDown();
    }
};

TEST_F(SpriteSoundsTest, SoundItemsBecomeBuffersThatPlayAndAreReleasedWithTheData) {
    // Counts are compared with this starting value, so sounds already in the list do not disturb
    // the test.
    const std::size_t before = DirectSound::GetSoundList().size();
    {
        // The inner scope ends the life of the data, and the count after it shows that its buffer
        // left the list too.
        SpriteData data;
        ASSERT_TRUE(
            ParseSpriteAnimBytes(SpriteFile("p(step)0(gone)1"), "sprite\\a.spr", data, 1, "a"));
        EXPECT_EQ(data.sound_count, 1);  // the missing sound takes no slot
        EXPECT_EQ(DirectSound::GetSoundList().size(), before + 1);
        DSSound* listed = DirectSound::GetSoundList().back();
        data.sounds[0]->Play();
        EXPECT_TRUE(listed->GetStatus() & sound::kStatusPlaying);
        EXPECT_NE(LogText().find("sound\\gone.wav\""), std::string::npos);
    }
    EXPECT_EQ(DirectSound::GetSoundList().size(), before);
}

TEST_F(SpriteSoundsTest, WithoutTheSoundDeviceItemsWriteNothing) {
    // The device goes away before parsing, so even "step", whose file exists, gets no slot.
    DirectSound::Shutdown();
    SpriteData data;
    ASSERT_TRUE(ParseSpriteAnimBytes(SpriteFile("p(step)0"), "sprite\\a.spr", data, 1, "a"));
    EXPECT_EQ(data.sound_count, 0);
    EXPECT_EQ(data.commands[data.animations[0].first_command + 1], 0);  // frame 0 follows
}

}  // namespace
