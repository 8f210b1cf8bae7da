// Fault sweeps of whole acquisitions and previews through the filter object: every platform
// call of every kind (allocations, stream operations, GDI+ calls), every property read and
// every answer of the application made to fail in turn; a page past its buffer's limit too.
//
// For every fault point: the run reports a failure or delivers the whole correct image; the
// application was told the size its stream holds, also after a failed adjustment (what it
// holds is then the start of the image); every reference on the item, the application's
// callback and the streams is given back; g_moduleRefCount, the live memory and the GDI+
// objects are back to where they were. Under host-asan, LeakSanitizer checks too.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filter/image_filter.h"
#include "filter/module_count.h"
#include "platform/com_ptr.h"
#include "platform/host/gdiplus_host.h"
#include "tests/doubles/fake_app_callback.h"
#include "tests/doubles/fake_item.h"
#include "tests/jpeg/jpeg_builder.h"
#include "tests/png/png_test_files.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/host_seam_fixtures.h"
#include "tests/support/malformed_bitmaps.h"
#include "tests/support/stream_helpers.h"
#include "tests/support/test_printers.h"
#include "tests/sweeps/sweep_harness.h"
#include "tests/toy_form/toy_form.h"
#include "tools/common/simulated_driver.h"

namespace {

using test_bitmaps::BitmapBuilder;

bool IsPrefix(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The colour-matrix path goes on without looking at the Status of these calls: the pixel
// format and resolution reads and the creation of the image attributes (the colour matrix
// step reports a missing one). A failure there may change the image but is not reported;
// what arrives must still be one whole bitmap file of the size the application was told.
// The source's width and height reads are examined: failing them must fail the image.
bool IsUnexaminedCall(const char* kind, int k) {
    if (std::string(kind) != "GdiplusCall")
        return false;
    const std::string name = GdiplusCallName(k);
    return name == "GdipGetImagePixelFormat" || name == "GdipGetImageHorizontalResolution" ||
           name == "GdipCreateImageAttributes";
}

// The calls that refuse memory: the filter's page buffer's, the filter stream's own allocation
// (the first heap block of a transfer), the engine's heap blocks and its GDI+ calls, which the
// sweep fails with OutOfMemory. A page they refuse reaches the application as the driver wrote
// it. (The engine's refusals once lost the page: only the filter's own were taken here.)
bool RefusesMemory(const char* kind) {
    const std::string name = kind;
    return name == "MemoryAlloc" || name == "VirtualReserve" || name == "VirtualCommit" ||
           name == "HeapAlloc" || name == "GdipAlloc" || name == "GdiplusCall";
}

// A whole bitmap file: 'BM', bfSize the file's size, pixels inside it.
// A MEMORYBMP page's DIB: a 40-byte info header, then what it describes.
void ExpectWholeDib(const std::vector<uint8_t>& dib) {
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(test_bitmaps::ReadLe32(dib, 0), 40u);
    EXPECT_LE(test_bitmaps::ReadLe32(dib, 20), dib.size() - 40);  // biSizeImage
}

void ExpectWholeBitmap(const std::vector<uint8_t>& file) {
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(test_bitmaps::ReadLe32(file, 2), file.size());
    EXPECT_LE(test_bitmaps::ReadLe32(file, 10), file.size());
}

// The file the platform's route gives for a plain 32-bit page whose table route gave `file`:
// the same levels on the host, with the host drawing's 0xFF in every fourth byte in place of
// the source's. A fault in the decoder's answer for a plain page sends it there. Other depths:
// `file` itself.
std::vector<uint8_t> WithTheHostsFourthByte(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> drawn = file;
    if (file.size() < 54 || test_bitmaps::ReadLe16(file, 28) != 32)
        return drawn;
    for (size_t i = test_bitmaps::ReadLe32(file, 10) + 3; i < drawn.size(); i += 4)
        drawn[i] = 0xFF;
    return drawn;
}

struct AcquisitionCase {
    const char* name;
    std::vector<uint8_t> file;
    LONG brightness;
    LONG contrast;
    size_t chunkBytes = 50;        // the driver's writes: several writes and progress messages
    HRESULT endStatus = S_OK;      // the end of stream's status: a jam reported with the page
    bool memoryBitmap = false;     // a MEMORYBMP item, whose page is `file` without its file header
    const GUID* format = nullptr;  // the item's format, when not a bitmap's (a JPEG item)
    ULONG64 bufferLimit = 0;       // the forms' buffer limit, when lowered (CappedFormList)
};

void PrintTo(const AcquisitionCase& c, std::ostream* out) {
    *out << c.name << ": a " << c.file.size() << "-byte file, brightness " << c.brightness
         << ", contrast " << c.contrast;
}

// A colour PNG page of 48 x 20 with a pHYs chunk, its image data in two IDAT chunks.
std::vector<uint8_t> PngSweepPage() {
    png_test::PageRecipe recipe;
    recipe.width = 48;
    recipe.height = 20;
    recipe.extra = {png_test::Chunk("pHYs", {0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1})};
    recipe.idatPiece = 1500;
    return png_test::Page(recipe);
}

std::vector<AcquisitionCase> AcquisitionCases() {
    auto pattern = [](LONG x, LONG y) { return static_cast<uint32_t>(x * 40 + y * 13); };
    return {
        {"grey", BitmapBuilder(9, 6, 8).Fill(pattern).Build(), 200, 150},
        {"colour",
         BitmapBuilder(7, 5, 24)
             .Fill(
                 [](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x231507 + y * 0x0B3311); })
             .Build(),
         -120, 300},
        // A file of three 64 KiB blocks: the writer's Write fails at the start, in the
        // middle and at the end.
        {"colour_blocks",
         BitmapBuilder(256, 180, 24)
             .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x10307 + y * 0x30B01); })
             .Build(),
         150, 300},
        // A plain 32-bit page mapped from the filter's buffer through the level table, written
        // in two blocks: a failure anywhere leaves the start of the file, told as such.
        {"colour_table",
         BitmapBuilder(128, 200, 32)
             .TopDown()
             .BitFields(0x00FF0000, 0x0000FF00, 0x000000FF)
             .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x10703 + y * 0x2B011); })
             .Build(),
         90, 250, 16384},
        {"one_bit",
         BitmapBuilder(11, 4, 1)
             .Fill([](LONG x, LONG y) { return static_cast<uint32_t>((x + y) & 1); })
             .Build(),
         100, 100},
        {"pass_through", BitmapBuilder(9, 6, 8).Fill(pattern).Build(), 0, 0},
        // An adjusted file of three 64 KiB blocks, so that a failing Write into the
        // application's stream is the first, a middle and the last one; the driver writes it
        // in a few large chunks to keep the sweep short.
        {"grey_blocks", BitmapBuilder(301, 500, 8).Fill(pattern).Build(), 200, 150, 16384},
        // MEMORYBMP pages: DIBs, the colour one mapped from the buffer through the level table.
        {"grey_dib", BitmapBuilder(9, 6, 8).Fill(pattern).Build(), 200, 150, 50, S_OK, true},
        {"colour_dib",
         BitmapBuilder(64, 40, 24)
             .Fill([](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x10307 + y * 0x30B01); })
             .Build(),
         150, 300, 1024, S_OK, true},
        // Pages handed on as the driver wrote them: refused by the source check, by the
        // platform's decoder (a 52-byte info header), and a whole page whose end of stream
        // reports a paper jam. Every fault still leaves the driver's bytes or a failure.
        {"refused_no_bitmap", std::vector<uint8_t>(300, 0xEE), 150, 300},
        {"refused_four_bit", BitmapBuilder(9, 5, 4).Fill(pattern).Build(), 150, 300},
        {"decoder_refuses",
         BitmapBuilder(6, 4, 24)
             .InfoHeaderSize(52)
             .Fill(
                 [](LONG x, LONG y) { return static_cast<uint32_t>(x * 0x102030 + y * 0x0A0B0C); })
             .Build(),
         150, 300},
        {"paper_jam", BitmapBuilder(9, 6, 8).Fill(pattern).Build(), 150, 300, 50,
         static_cast<HRESULT>(0x80210002)},
        // A JPEG page: the buffer growing as it arrives, the JPEG form's allocations (planes,
        // the written file) and its writes into the application's stream.
        {"jpeg", BuildColourJpeg420(30, 20), 150, 300, 100, S_OK, false, &WiaImgFmt_JPEG},
        // A PNG item: buffered as it grows, inflated, mapped and deflated again by zlib (its
        // memory from the same heap), written into the application's stream.
        {"png_colour", PngSweepPage(), 150, 300, 256, S_OK, false, &WiaImgFmt_PNG},
        // A page past its buffer's limit: what was buffered copied into the application's
        // stream in one block and a part, the rest of the driver's writes passed through.
        {"past_the_limit", BitmapBuilder(301, 300, 8).Fill(pattern).Build(), 150, 300, 10000, S_OK,
         false, nullptr, 70000},
    };
}

// What every run of a sweep starts with, an item and an application of its own, and what it
// must leave behind once the test's own references are gone: the module's count and the live
// memory as they were, nothing of GDI+ alive.
class SweepRun {
  protected:
    void Begin() {
        moduleBefore_ = g_moduleRefCount;
        liveBefore_ = host_faults::LiveBytes();
        item_ = FakeItem::Create();
        app_ = FakeAppCallback::Create();
    }
    void ExpectEverythingGivenBack() {
        app_->ForgetStreams();
        item_.reset();
        app_.reset();
        EXPECT_EQ(g_moduleRefCount, moduleBefore_);
        EXPECT_EQ(host_faults::LiveBytes(), liveBefore_);
        ExpectNoGdiplusObjectsLive();
    }

    ComPtr<FakeItem> item_;
    ComPtr<FakeAppCallback> app_;

  private:
    LONG moduleBefore_ = 0;
    size_t liveBefore_ = 0;
};

// One acquisition and what it left behind, observed with the faults disarmed.
class AcquisitionRun : public SweepRun {
  public:
    // Made before any fault is armed.
    explicit AcquisitionRun(const AcquisitionCase& c)
        : case_(c), capped_(c.bufferLimit ? c.bufferLimit : 1) {}

    // Applied to the item (before arming) in every run of a sweep.
    std::function<void(FakeItem*, FakeAppCallback*)> setUp;
    // False when setUp makes the application answer a message with a failure.
    bool applicationAnswersOk = true;

    void Run() {
        Begin();
        item_->SetScanItem(case_.brightness, case_.contrast);
        if (case_.memoryBitmap)
            item_->SetGuid(WIA_IPA_FORMAT, WiaImgFmt_MEMORYBMP);
        if (case_.format)
            item_->SetGuid(WIA_IPA_FORMAT, *case_.format);
        if (setUp)
            setUp(item_.get(), app_.get());
        driver_ = simulated::TransferRecord();
        simulated::DriverOptions options;
        options.chunkBytes = case_.chunkBytes;
        options.endStatus = case_.endStatus;
        ComPtr<ImageFilter> filter =
            case_.bufferLimit ? ImageFilter::Create(capped_.Forms()) : ImageFilter::Create();
        init_ = E_OUTOFMEMORY;
        if (filter) {
            init_ = filter->InitializeFilter(item_.get(), app_.get());
            if (SUCCEEDED(init_))
                driver_ = simulated::RunDriverTransfer(
                    static_cast<IWiaTransferCallback*>(filter.get()), Page(), options);
        }
    }

    bool AllSucceeded() const {
        if (init_ != S_OK || driver_.getNextStream != S_OK || driver_.writeFailure != S_OK ||
            !driver_.endOfStreamSent || driver_.endOfStreamAnswer != S_OK)
            return false;
        for (HRESULT answer : driver_.statusAnswers)
            if (answer != S_OK)
                return false;
        return true;
    }

    // Observes, releases everything and checks the invariants. `expected` is what the
    // application's stream holds after a run without faults (empty: record it instead).
    // `memory`: the armed fault may refuse memory to the filter (its buffer, a memory stream's
    // creation or growth, a reservation or commit; the filter stream itself) or to the engine.
    void Check(const std::string& where, std::vector<uint8_t>* expected, bool unexamined = false,
               bool memory = false) {
        SCOPED_TRACE(where);
        EXPECT_EQ(item_->References(), 1u);
        EXPECT_EQ(app_->References(), 1u);
        const bool ok = AllSucceeded();
        std::vector<uint8_t> received;
        if (app_->LastStream())
            received = StreamBytes(app_->LastStream());
        const ReceivedMessage* end = nullptr;
        for (const ReceivedMessage& message : app_->Messages())
            if (message.params.lMessage == WIA_TRANSFER_MSG_END_OF_STREAM)
                end = &message;

        if (expected->empty()) {
            ASSERT_TRUE(ok) << "the run without faults must succeed";
            if (case_.bufferLimit)  // handed over unadjusted
                EXPECT_BYTES_EQ(received, Page());
            *expected = received;
        }
        if (ok && unexamined) {
            if (case_.memoryBitmap)
                ExpectWholeDib(received);
            else if (case_.format)  // a page of another form: its output or the driver's bytes
                EXPECT_TRUE(received == *expected || received == Page());
            else
                ExpectWholeBitmap(received);
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(end->params.ulTransferredBytes, received.size());
        } else if (ok && (case_.memoryBitmap || case_.format || memory) && received == Page()) {
            // A buffer (or filter stream) refused memory hands the page over, and the engine
            // refused memory delivers it as written: it arrives as written, not failed.
            // A MEMORYBMP, JPEG or PNG page whose format the filter could not read (its property
            // read's memory failing) is taken for a bitmap file, which it is not: refused, it
            // reaches the application whole, as the driver wrote it.
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(end->params.ulTransferredBytes, received.size());
        } else if (ok) {
            // Nothing went wrong as far as anyone was told: the whole image must be there,
            // from whichever route the page took.
            const std::vector<uint8_t> drawn = WithTheHostsFourthByte(*expected);
            EXPECT_BYTES_EQ(received, received == drawn ? drawn : *expected);
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(end->params.ulTransferredBytes, expected->size());
        } else if (end) {
            // Also after a failed adjustment, which leaves at most the start of the file.
            EXPECT_EQ(end->params.ulTransferredBytes, received.size());
            // The application's own refusal of a whole image is not the filter's failure.
            if (FAILED(driver_.endOfStreamAnswer) && driver_.writeFailure == S_OK &&
                applicationAnswersOk && !received.empty()) {
                EXPECT_NE(received, *expected) << "a failure delivered the whole image";
            }
            // What arrived is the start of the adjusted image or of the driver's own file
            // (once adjusting has stopped, a buffered image is handed on unadjusted).
            if (driver_.writeFailure == S_OK) {
                EXPECT_TRUE(IsPrefix(received, *expected) || IsPrefix(received, Page()))
                    << received.size() << " bytes that begin neither image";
            }
        }

        ExpectEverythingGivenBack();
    }

  private:
    // What the driver writes: the file, or for a MEMORYBMP item the DIB it holds.
    std::vector<uint8_t> Page() const {
        return case_.memoryBitmap ? malformed_bitmaps::DibOf(case_.file) : case_.file;
    }

    const AcquisitionCase& case_;
    const CappedFormList capped_;  // made before any fault is armed
    HRESULT init_ = E_FAIL;
    simulated::TransferRecord driver_;
};

// Sweeps a run: Run with each point armed, then Check named by the point. The run without
// faults gives what every later run is compared with. Returns the points run.
template <class Run>
int SweepRunEveryCall(Run& run) {
    std::vector<uint8_t> expected;
    return SweepEveryCall(
        [&] { run.Run(); },
        [&](const char* kind, int k) {
            run.Check(std::string(kind) + " #" + std::to_string(k) + " " + GdiplusCallName(k),
                      &expected, IsUnexaminedCall(kind, k), RefusesMemory(kind));
        });
}

class AcquisitionSweepHostTest : public ::testing::TestWithParam<AcquisitionCase> {};

TEST_P(AcquisitionSweepHostTest, EveryPlatformCallFailingInTurn) {
    AcquisitionRun run(GetParam());
    const int points = SweepRunEveryCall(run);
    CountSweepPoints(std::string("acquisition ") + GetParam().name, points);
    EXPECT_GT(points, 0);
}

// A property read that fails counts as the property missing: the filter goes on with the
// default, or the run reports the failure.
TEST_P(AcquisitionSweepHostTest, EveryPropertyReadFailingInTurn) {
    const PROPID read[] = {WIA_IPS_BRIGHTNESS, WIA_IPS_CONTRAST, WIA_IPA_ITEM_CATEGORY,
                           WIA_IPA_FORMAT};
    int points = 0;
    for (PROPID id : read) {
        AcquisitionRun missing(GetParam());
        missing.setUp = [id](FakeItem* item, FakeAppCallback*) { item->RemoveProperty(id); };
        std::vector<uint8_t> expected;
        missing.Run();
        missing.Check("property " + std::to_string(id) + " missing", &expected);
        for (HRESULT code : {E_FAIL, E_OUTOFMEMORY, E_ACCESSDENIED}) {
            AcquisitionRun failing(GetParam());
            failing.setUp = [id, code](FakeItem* item, FakeAppCallback*) {
                item->FailProperty(id, code);
            };
            failing.Run();
            failing.Check("property " + std::to_string(id) + " failing", &expected);
            ++points;
        }
    }
    CountSweepPoints(std::string("properties ") + GetParam().name, points);
}

// Every answer of the application failing in turn: its GetNextStream and each message.
TEST_P(AcquisitionSweepHostTest, EveryApplicationAnswerFailingInTurn) {
    std::vector<uint8_t> expected;
    AcquisitionRun clean(GetParam());
    clean.Run();
    clean.Check("no failure", &expected);
    int points = 0;
    const struct {
        HRESULT code;
        bool withStream;
    } streamAnswers[] = {{E_FAIL, false},
                         {E_ABORT, true},
                         {S_FALSE, true},
                         {WIA_STATUS_SKIP_ITEM, true},
                         {S_OK, false}};
    for (const auto& answer : streamAnswers) {
        AcquisitionRun run(GetParam());
        run.setUp = [answer](FakeItem*, FakeAppCallback* app) {
            app->AnswerGetNextStream(answer.code, answer.withStream);
        };
        run.Run();
        run.Check("GetNextStream answer " + test_printers::HResultText(answer.code), &expected);
        ++points;
    }
    const size_t messages = GetParam().file.size() / 50 + 2;
    for (size_t index = 0; index < messages; ++index) {
        for (HRESULT code : {E_ABORT, S_FALSE, E_FAIL}) {
            AcquisitionRun run(GetParam());
            run.setUp = [index, code](FakeItem*, FakeAppCallback* app) {
                app->AnswerMessageAt(index, code);
            };
            run.applicationAnswersOk = false;
            run.Run();
            run.Check("message " + std::to_string(index) + " answered " +
                          test_printers::HResultText(code),
                      &expected);
            ++points;
        }
    }
    CountSweepPoints(std::string("application ") + GetParam().name, points);
}

INSTANTIATE_TEST_SUITE_P(Images, AcquisitionSweepHostTest, ::testing::ValuesIn(AcquisitionCases()),
                         test_printers::CaseName());

// ---- preview ------------------------------------------------------------------------------

struct PreviewCase {
    const char* name;
    std::vector<uint8_t> file;
};

void PrintTo(const PreviewCase& c, std::ostream* out) {
    *out << c.name << ": a " << c.file.size() << "-byte file";
}

class PreviewRun : public SweepRun {
  public:
    explicit PreviewRun(const PreviewCase& c) : case_(c) {}

    void Run() {
        Begin();
        item_->SetScanItem(150, -200);
        const LONG limits[][2] = {{WIA_IPS_XRES, 100},
                                  {WIA_IPS_YRES, 100},
                                  {WIA_IPS_MIN_HORIZONTAL_SIZE, 10},
                                  {WIA_IPS_MAX_HORIZONTAL_SIZE, 8500},
                                  {WIA_IPS_MIN_VERTICAL_SIZE, 10},
                                  {WIA_IPS_MAX_VERTICAL_SIZE, 11000},
                                  {WIA_IPS_XPOS, 2},
                                  {WIA_IPS_YPOS, 1},
                                  {WIA_IPS_XEXTENT, 4},
                                  {WIA_IPS_YEXTENT, 3}};
        for (const auto& entry : limits)
            item_->SetLong(static_cast<PROPID>(entry[0]), entry[1]);
        hr_ = E_FAIL;
        ComPtr<ImageFilter> filter = ImageFilter::Create();
        if (!filter) {
            hr_ = E_OUTOFMEMORY;
            return;
        }
        if (SUCCEEDED(filter->InitializeFilter(item_.get(), app_.get()))) {
            RECT extents = {0, 0, 9, 6};
            hr_ = filter->FilterPreviewImage(0, item_.get(), extents, input_.get());
        }
    }

    // The input is made once, unarmed: the sweep is of the preview, not of the test's setup.
    // The preview only reads it.
    void MakeInput() { input_ = StreamWithBytes(case_.file); }

    // A preview has no page buffer: a memory fault is one like any other.
    void Check(const std::string& where, std::vector<uint8_t>* expected, bool unexamined,
               bool /*memory*/) {
        SCOPED_TRACE(where);
        EXPECT_EQ(item_->References(), 1u);
        EXPECT_EQ(app_->References(), 1u);
        EXPECT_EQ(ReferencesOf(input_.get()), 1u);
        std::vector<uint8_t> received;
        if (app_->LastStream())
            received = StreamBytes(app_->LastStream());
        if (expected->empty()) {
            ASSERT_HR_EQ(hr_, S_OK) << "the run without faults must succeed";
            *expected = received;
        }
        if (hr_ == S_OK && unexamined)
            ExpectWholeBitmap(received);
        else if (hr_ == S_OK)
            EXPECT_BYTES_EQ(received, *expected);
        else
            EXPECT_TRUE(IsPrefix(received, *expected)) << received.size() << " bytes";
        EXPECT_TRUE(hr_ == S_OK || FAILED(hr_)) << test_printers::HResultText(hr_);

        ExpectEverythingGivenBack();
    }

  private:
    const PreviewCase& case_;
    ComPtr<IStream> input_;
    HRESULT hr_ = E_FAIL;
};

class PreviewSweepHostTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewSweepHostTest, EveryPlatformCallFailingInTurn) {
    PreviewRun run(GetParam());
    run.MakeInput();
    const int points = SweepRunEveryCall(run);
    CountSweepPoints(std::string("preview ") + GetParam().name, points);
}

INSTANTIATE_TEST_SUITE_P(
    Images, PreviewSweepHostTest,
    ::testing::Values(PreviewCase{"grey", BitmapBuilder(9, 6, 8)
                                              .Fill([](LONG x, LONG y) {
                                                  return static_cast<uint32_t>(x * 29 + y * 7);
                                              })
                                              .Build()},
                      PreviewCase{"colour", BitmapBuilder(9, 6, 24)
                                                .Fill([](LONG x, LONG y) {
                                                    return static_cast<uint32_t>(x * 0x10203 +
                                                                                 y * 0x302010);
                                                })
                                                .Build()},
                      // A preview the engine refuses, handed on as it was given.
                      PreviewCase{"refused", std::vector<uint8_t>(300, 0xEE)}),
    test_printers::CaseName());

}  // namespace
