// Whole acquisitions through the filter, driven by the driver double: adjusted, passed
// through, handed straight to the application, refused, failed and stopped images.
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/bstr.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/adjust_call.h"
#include "tests/support/bitmap_builder.h"
#include "tests/support/faulty_stream.h"
#include "tests/support/test_printers.h"
#include "tools/common/simulated_driver.h"

namespace {

using test_bitmaps::BitmapBuilder;
using test_bitmaps::GreyBitmap;

// 300 × 300 grey: a little over 90 KB, so the driver writes it in two 64 KiB chunks.
std::vector<uint8_t> InterceptedGreyPage() {
    // With 8 bits a pixel the file takes 54 header bytes, 1024 palette bytes and 300 rows of 300
    // bytes, 91078 in all, so the first chunk carries 65536 bytes and the second 25542.
    return GreyBitmap(300, 300,
                      [](LONG x, LONG y) { return static_cast<uint8_t>((x + 2 * y) & 0xFF); });
}

std::vector<uint8_t> SmallColour() {
    // A row of 13 pixels takes 39 bytes and is padded to 40, so the image also covers rows that
    // end in a padding byte.
    return BitmapBuilder(13, 7, 24)
        .Fill([](LONG x, LONG y) {
            // The steps are small enough that no channel carries into the next: at x = 12 the top
            // byte is 0x10 + 120 = 136, and at y = 6 the low byte is 0x30 + 66 = 114.
            return static_cast<uint32_t>(0x102030 + x * 0x0A0000 + y * 0x0B);
        })
        .Build();
}

simulated::DriverOptions SmallChunks() {
    simulated::DriverOptions options;
    // Chunks this small split even the little images of these tests into several progress
    // messages: 150 bytes go out as 40, 40, 40 and 30.
    options.chunkBytes = 40;
    return options;
}

// Runs one driver transfer or more against the filter made by Initialise and looks at both ends:
// the answers the driver got, and the messages and stream bytes the application got. Initialise
// comes first in each test, because the item, application and filter are arranged and read after
// it.
class TransferTest : public AcquisitionTest {
  protected:
    IWiaTransferCallback* Filter() { return AsCallback(filter.get()); }

    // Checks the messages of one image that the filter buffered: 0 bytes until the end of
    // stream, then `endBytes`; everything else as the driver sent it.
    void ExpectBufferedMessages(size_t first, size_t count, ULONG64 endBytes) {
        const auto& messages = app->Messages();
        // A failed ASSERT here leaves this helper but not the test that called it. The check keeps
        // the loop from indexing past the messages received.
        ASSERT_GE(messages.size(), first + count);
        for (size_t i = first; i < first + count; ++i) {
            const ReceivedMessage& m = messages[i];
            // The range has to cover exactly one image, because its last message is taken to be
            // the end of stream and the ones before it progress messages. A range that runs into
            // the next image would fail on the message type.
            const bool last = i == first + count - 1;
            EXPECT_EQ(m.params.lMessage,
                      last ? WIA_TRANSFER_MSG_END_OF_STREAM : WIA_TRANSFER_MSG_STATUS);
            EXPECT_EQ(m.params.ulTransferredBytes, last ? endBytes : 0u) << "message " << i;
            EXPECT_HR_EQ(m.params.hrErrorStatus, S_OK);
            if (!last) {
                EXPECT_EQ(m.streamSize, 0u) << "the application's stream stays empty";
            }
        }
    }
};

}  // namespace

// The main buffered path: GetNextStream puts a filter stream in front of the application's, the
// driver's writes collect there, and the end-of-stream message sets off the adjustment into the
// application's stream. The expected bytes and size come from running the engine directly on the
// same page.
TEST_F(TransferTest, GreyImageIsAdjustedAtTheEndOfStream) {
    Initialise(100, 0);
    const std::vector<uint8_t> page = InterceptedGreyPage();
    ULONG64 expectedSize = 0;
    const std::vector<uint8_t> expected = EngineResult(page, 100, 0, &expectedSize);

    simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page);
    EXPECT_HR_EQ(run.getNextStream, S_OK);
    // One answer for each chunk: the 91078 bytes need two. The end of stream is recorded
    // separately, which is why the application counts three messages.
    ASSERT_EQ(run.statusAnswers.size(), 2u);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    ASSERT_EQ(app->Messages().size(), 3u);
    ExpectBufferedMessages(0, 3, expectedSize);
    // Only the byte count is rewritten for a buffered image; the driver's percentage goes through
    // as sent. For the first chunk that is 6553600 / 91078, cut down to 71.
    EXPECT_EQ(app->Messages()[0].params.lPercentComplete,
              65536 * 100 / static_cast<LONG>(page.size()));
    EXPECT_EQ(app->Messages()[2].params.lPercentComplete, 100);
    ASSERT_EQ(app->Streams().size(), 1u);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), expected);
    // Guards the comparison above: if the settings left this page as it was, a filter that merely
    // copied it would pass as well.
    EXPECT_NE(expected, page);
    EXPECT_FALSE(filter->HasCurrentFilterStream());
    EXPECT_FALSE(filter->IsStopped());
    EXPECT_EQ(ReferencesOf(app->LastStream()), 1u);  // only the application's own
    // The item being transferred was looked up by the driver's full name.
    EXPECT_EQ(item->LastFindName(), L"0000\\Root\\Flatbed");
    EXPECT_EQ(app->FullItemNames().at(0), L"0000\\Root\\Flatbed");
    EXPECT_EQ(app->ItemNames().at(0), L"Flatbed");
}

TEST_F(TransferTest, ColourImageGoesTheEnginesWay) {
    Initialise(0, 250);
    const std::vector<uint8_t> image = SmallColour();
    // The colour path adjusts this image in every build: the engine run directly on the page
    // held as the filter holds it is the reference, and the filter must give the application
    // exactly that.
    ComPtr<IStream> source = BufferStreamWithBytes(image);
    ComPtr<IStream> direct = EmptyStream();
    ULONG64 directSize = 0;
    ASSERT_HR_EQ(AdjustBitmapStreamCode(source.get(), direct.get(), {0, 250}, &directSize), S_OK);
    // Makes sure that the reference is a real file, so that the comparison below cannot succeed
    // with two empty streams.
    ASSERT_GT(directSize, 0u);

    simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), image, SmallChunks());
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    // The application has seen a single image, so all its messages form the range.
    ExpectBufferedMessages(0, app->Messages().size(), directSize);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), StreamBytes(direct.get()));
}

// With both settings 0 the application is told the running counts 65536 and 91078, and its stream
// already holds the first chunk when the first message arrives. A buffered transfer would show 0
// in both places.
TEST_F(TransferTest, PassThroughKeepsDataAndTheDriversCounts) {
    Initialise(0, 0);
    const std::vector<uint8_t> page = InterceptedGreyPage();
    simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page);
    EXPECT_HR_EQ(run.getNextStream, S_OK);
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    const auto& messages = app->Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].params.ulTransferredBytes, 65536u);
    EXPECT_EQ(messages[0].streamSize, 65536u);  // the data arrives as it is written
    EXPECT_EQ(messages[1].params.ulTransferredBytes, page.size());
    EXPECT_EQ(messages[2].params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(messages[2].params.ulTransferredBytes, page.size());
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
    EXPECT_FALSE(filter->HasCurrentFilterStream());
    EXPECT_EQ(ReferencesOf(app->LastStream()), 1u);
}

TEST_F(TransferTest, UnreadableSettingsMeanPassThrough) {
    struct Case {
        const char* what;
        void (*arrange)(FakeItem*);
    } cases[] = {
        {"no properties at all", [](FakeItem* i) { i->FailAllReads(E_ACCESSDENIED); }},
        {"settings missing",
         [](FakeItem* i) {
             i->RemoveProperty(WIA_IPS_BRIGHTNESS);
             i->RemoveProperty(WIA_IPS_CONTRAST);
         }},
        {"settings of another type",
         [](FakeItem* i) {
             i->SetValueOfType(WIA_IPS_BRIGHTNESS, VT_BSTR);
             i->SetValueOfType(WIA_IPS_CONTRAST, VT_R8);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both settings start out non-zero, so an unadjusted result has to come from the damage
        // done to the properties on the next line. The order matters, as Initialise sets the
        // values that arrange then removes, retypes or makes unreadable.
        Initialise(300, 300);
        c.arrange(item.get());
        const std::vector<uint8_t> page =
            GreyBitmap(20, 10, [](LONG x, LONG) { return uint8_t(x); });
        simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page, SmallChunks());
        EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), page);
        EXPECT_EQ(app->Messages().back().params.ulTransferredBytes, page.size());
    }
}

// Brightness and contrast are both 100 here, so it is the item's category or format alone that
// keeps the filter out. The last two rows use the bitmap format to show that the category decides
// even where the format would be filtered.
TEST_F(TransferTest, FinishedFilesFoldersRawAndOtherFormatsGoStraightToTheApplication) {
    struct Case {
        const char* what;
        GUID category;
        GUID format;
    } cases[] = {
        {"raw format", kScanCategory, WiaImgFmt_RAW},
        {"GIF", kScanCategory, WiaImgFmt_GIF},
        {"JPEG 2000", kScanCategory, WiaImgFmt_JPEG2K},
        {"raw RGB", kScanCategory, WiaImgFmt_RAWRGB},
        {"finished file", WIA_CATEGORY_FINISHED_FILE, WiaImgFmt_BMP},
        {"folder", WIA_CATEGORY_FOLDER, WiaImgFmt_BMP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Initialise(100, 100);
        item->SetGuid(WIA_IPA_ITEM_CATEGORY, c.category);
        item->SetGuid(WIA_IPA_FORMAT, c.format);

        const Bstr name(L"Flatbed");
        IStream* stream = nullptr;
        // The first call is made by hand to compare the stream pointer itself, which the driver
        // double's record is not used for. The transfer further down then asks for another stream
        // and checks the data and counts.
        ASSERT_HR_EQ(Filter()->GetNextStream(0, name.get(), name.get(), &stream), S_OK);
        EXPECT_EQ(stream, app->LastStream());  // the application's own object
        EXPECT_FALSE(filter->HasCurrentFilterStream());
        EXPECT_EQ(ReferencesOf(stream), 2u);  // the application's and the driver's
        // The stream came back through a raw out parameter with a reference of its own, which the
        // caller has to give up.
        stream->Release();

        const std::vector<uint8_t> data(150, 0x42);  // not even a bitmap
        simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), data, SmallChunks());
        EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), data);
        // The 150 bytes go out as four chunks, told as 40, 80, 120 and 150; for i = 3 the product
        // 160 is capped at 150. The message after them is the end of stream, again with 150.
        for (size_t i = 0; i < app->Messages().size(); ++i) {
            // Untouched: the driver's own counts.
            const ULONG64 sent = i < 4 ? std::min<ULONG64>(40 * (i + 1), 150) : 150;
            EXPECT_EQ(app->Messages()[i].params.ulTransferredBytes, sent);
        }
    }
}

// The rows fix how the application's answer and stream combine. A failure goes to the driver
// unchanged, with or without a stream. A success without a stream becomes E_UNEXPECTED. With a
// stream, S_FALSE and the skip status are handed on but the driver gets no stream, while another
// success code counts as S_OK and the transfer goes ahead.
TEST_F(TransferTest, ApplicationGetNextStreamAnswers) {
    struct Case {
        const char* what;
        HRESULT answer;
        bool withStream;
        HRESULT expected;
    } cases[] = {
        {"S_FALSE without a stream", S_FALSE, false, E_UNEXPECTED},
        {"S_OK without a stream", S_OK, false, E_UNEXPECTED},
        {"S_FALSE with a stream", S_FALSE, true, S_FALSE},
        {"skip with a stream", WIA_STATUS_SKIP_ITEM, true, WIA_STATUS_SKIP_ITEM},
        {"skip without a stream", WIA_STATUS_SKIP_ITEM, false, E_UNEXPECTED},
        {"failure with a stream", E_ABORT, true, E_ABORT},
        {"failure without a stream", E_OUTOFMEMORY, false, E_OUTOFMEMORY},
        {"another success code with a stream", static_cast<HRESULT>(0x00040001), true, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Initialise(100, 0);
        app->AnswerGetNextStream(c.answer, c.withStream);
        const Bstr name(L"Flatbed");
        // Starts as a non-null value that is never dereferenced, so the null check below proves
        // that the filter cleared the out parameter itself rather than leaving it as it found it.
        IStream* stream = reinterpret_cast<IStream*>(static_cast<uintptr_t>(0x10));
        EXPECT_HR_EQ(Filter()->GetNextStream(0, name.get(), name.get(), &stream), c.expected);
        if (c.expected == S_OK) {
            ASSERT_NE(stream, nullptr);
            EXPECT_NE(stream, app->LastStream());  // a filter stream
            EXPECT_TRUE(filter->HasCurrentFilterStream());
            stream->Release();
        } else {
            EXPECT_EQ(stream, nullptr);
            // When the application does not want the image, the filter answers before it looks the
            // item up.
            EXPECT_EQ(item->FindCalls(), 0);
            EXPECT_FALSE(filter->HasCurrentFilterStream());
        }
        // Every stream the application handed out is back to its own single reference.
        filter.reset();
        for (const ComPtr<IStream>& s : app->Streams())
            EXPECT_EQ(ReferencesOf(s.get()), 1u);
    }
}

// The application has already given its stream when the lookup fails, as the stream count of 1
// shows. The filter therefore has to release that stream on each of these ways out, besides
// passing the error to the driver.
TEST_F(TransferTest, ItemLookupFailuresArePassedUp) {
    struct Case {
        const char* what;
        void (*arrange)(FakeItem*);
        HRESULT expected;
    } cases[] = {
        {"item not found", [](FakeItem* i) { i->FailFind(E_INVALIDARG); }, E_INVALIDARG},
        {"found nothing", [](FakeItem* i) { i->FindGivesNothing(); }, E_UNEXPECTED},
        {"no property storage", [](FakeItem* i) { i->FailPropertyStorage(E_NOINTERFACE); },
         E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Initialise(100, 0);
        c.arrange(item.get());
        simulated::TransferRecord run =
            simulated::RunDriverTransfer(Filter(), InterceptedGreyPage());
        EXPECT_HR_EQ(run.getNextStream, c.expected);
        EXPECT_FALSE(run.gotStream);
        ASSERT_EQ(app->Streams().size(), 1u);
        EXPECT_EQ(ReferencesOf(app->LastStream()), 1u);
    }
}

TEST_F(TransferTest, TheTransferredItemIsTheOneFoundByName) {
    Initialise(0, 0);  // the stored item would pass through
    ComPtr<FakeItem> child = FakeItem::Create();
    // The settings differ from those of the item given to the filter, so an adjusted result can
    // only come from the child's properties.
    child->SetScanItem(100, 0);
    item->SetFindResult(child.get());
    const std::vector<uint8_t> page =
        GreyBitmap(16, 8, [](LONG x, LONG) { return uint8_t(10 * x); });
    simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page, SmallChunks());
    EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), EngineResult(page, 100, 0));
    EXPECT_FALSE(child->Reads().empty());
    // The stored item holds a reference to its find result. Once that is dropped, a count of 1
    // shows that the filter kept none to the child after the transfer.
    item->SetFindResult(nullptr);
    EXPECT_EQ(child->References(), 1u);
}

// The application's stream refusing the adjusted file: the driver receives the failure, the
// application still its end of stream, told 0 bytes, and adjusting stops.
TEST_F(TransferTest, FailingAdjustmentStillReachesTheApplication) {
    Initialise(100, 0);
    ComPtr<FaultyStream> failing = FaultyStream::Create(EmptyStream().get());
    failing->FailNth(StreamOp::Write, 1, STG_E_MEDIUMFULL, true);
    // The application's GetNextStream now gives out this wrapper, so the filter meets the failure
    // when it writes the adjusted file at the end of stream, not while the driver's chunks arrive.
    app->HandOut(failing.get());
    simulated::TransferRecord run =
        simulated::RunDriverTransfer(Filter(), SmallColour(), SmallChunks());
    EXPECT_HR_EQ(run.endOfStreamAnswer, STG_E_MEDIUMFULL);
    ASSERT_FALSE(app->Messages().empty());
    const ReceivedMessage& end = app->Messages().back();
    EXPECT_EQ(end.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
    EXPECT_EQ(end.params.ulTransferredBytes, 0u);
    // A failure while adjusting has the same lasting effect as a stop asked for by the
    // application, and the current stream is let go although the image failed.
    EXPECT_TRUE(filter->IsStopped());
    EXPECT_FALSE(filter->HasCurrentFilterStream());
}

// A write into the application's stream that fails part of the way through the adjusted file,
// with the stream first refusing to be grown to the file's size or not: the application is
// told the bytes its stream holds, which are the start of the adjusted file and fewer than the
// file's size, and the driver receives the write's failure.
TEST_F(TransferTest, FailedWriteIntoTheApplicationsStreamIsToldItsTrueSize) {
    struct Image {
        const char* name;
        std::vector<uint8_t> file;
    };
    // One image for each path through the engine, grey and colour, since the two may divide their
    // output into writes differently.
    const Image images[] = {
        {"grey", GreyBitmap(40, 30, [](LONG x, LONG y) { return uint8_t(3 * x + y); })},
        {"colour", SmallColour()},
    };
    enum class At { First, Middle, Last };
    const struct {
        const char* name;
        At at;
    } positions[] = {{"first", At::First}, {"middle", At::Middle}, {"last", At::Last}};
    for (const Image& image : images) {
        ULONG64 fileSize = 0;
        const std::vector<uint8_t> expected = EngineResult(image.file, 100, 0, &fileSize);
        // The writes the adjusted file takes, counted on a stream that fails nothing.
        Initialise(100, 0);
        ComPtr<FaultyStream> counting = FaultyStream::Create(EmptyStream().get());
        app->HandOut(counting.get());
        ASSERT_HR_EQ(
            simulated::RunDriverTransfer(Filter(), image.file, SmallChunks()).endOfStreamAnswer,
            S_OK);
        // The image is buffered, so this counts the writes of the adjusted file and not the
        // driver's chunks. The number is measured rather than fixed, so the positions below stay
        // valid if the engine changes how it splits its output.
        const int writes = counting->Calls(StreamOp::Write);
        ASSERT_GE(writes, 1);
        for (const auto& position : positions) {
            for (const bool refuseGrowth : {false, true}) {
                // Writes are numbered from 1. With 5 of them the middle is (5 + 1) / 2 = 3; with a
                // single write all three positions are write 1, and the stream then ends up
                // holding nothing.
                const int k = position.at == At::First    ? 1
                              : position.at == At::Middle ? (writes + 1) / 2
                                                          : writes;
                SCOPED_TRACE(testing::Message() << image.name << ", write " << k << " of " << writes
                                                << " (" << position.name << ") failing"
                                                << (refuseGrowth ? ", growth refused" : ""));
                Initialise(100, 0);
                // Two wrappers, one failure each: the outer refuses SetSize, the inner a Write.
                ComPtr<FaultyStream> written = FaultyStream::Create(EmptyStream().get());
                written->FailNth(StreamOp::Write, k, STG_E_MEDIUMFULL);
                ComPtr<FaultyStream> growing = FaultyStream::Create(written.get());
                if (refuseGrowth)
                    growing->FailNth(StreamOp::SetSize, 1, STG_E_MEDIUMFULL);
                // The outer wrapper is handed out, so a SetSize meets its refusal first, while
                // writes go on through it to the inner wrapper, which does the counting and
                // failing.
                app->HandOut(growing.get());

                const simulated::TransferRecord run =
                    simulated::RunDriverTransfer(Filter(), image.file, SmallChunks());
                EXPECT_HR_EQ(run.endOfStreamAnswer, STG_E_MEDIUMFULL);
                // Proves that write k was reached and failed. This matters most with growth
                // refused, because the count was taken in a run where growing worked.
                EXPECT_EQ(written->Failures(), 1);
                ASSERT_FALSE(app->Messages().empty());
                const ReceivedMessage& end = app->Messages().back();
                ASSERT_EQ(end.params.lMessage, WIA_TRANSFER_MSG_END_OF_STREAM);
                // Read from the innermost stream, so neither wrapper takes part in finding out
                // what the application is left with.
                const std::vector<uint8_t> held = StreamBytes(written->inner());
                EXPECT_EQ(end.params.ulTransferredBytes, held.size());
                EXPECT_EQ(end.streamSize, held.size());
                EXPECT_LT(held.size(), fileSize) << "a failed adjustment must not look whole";
                // This form of std::equal reads as many bytes of expected as held has, so it
                // relies on held being no longer than the adjusted file.
                EXPECT_TRUE(std::equal(held.begin(), held.end(), expected.begin()))
                    << "the stream holds something other than the start of the file";
                EXPECT_TRUE(filter->IsStopped());
            }
        }
    }
}

// Two images through one filter without a new Initialise: the second must start with an empty
// buffer and a count of its own. The sizes differ, 1718 and 1558 bytes, so anything left over from
// the first would show in the second stream.
TEST_F(TransferTest, TwoImagesInARow) {
    Initialise(-200, 100);
    const std::vector<uint8_t> first =
        GreyBitmap(30, 20, [](LONG x, LONG y) { return uint8_t(x * y); });
    const std::vector<uint8_t> second =
        GreyBitmap(11, 40, [](LONG x, LONG) { return uint8_t(200 - x); });
    ULONG64 firstSize = 0, secondSize = 0;
    const std::vector<uint8_t> firstExpected = EngineResult(first, -200, 100, &firstSize);
    const std::vector<uint8_t> secondExpected = EngineResult(second, -200, 100, &secondSize);

    EXPECT_HR_EQ(simulated::RunDriverTransfer(Filter(), first, SmallChunks()).endOfStreamAnswer,
                 S_OK);
    // Taken before the second transfer, because the application keeps one list for both images.
    // The first 1718 bytes make 43 chunks and an end of stream, so the second image's messages
    // begin at index 44.
    const size_t firstMessages = app->Messages().size();
    EXPECT_HR_EQ(simulated::RunDriverTransfer(Filter(), second, SmallChunks()).endOfStreamAnswer,
                 S_OK);
    ASSERT_EQ(app->Streams().size(), 2u);
    EXPECT_BYTES_EQ(StreamBytes(app->Streams()[0].get()), firstExpected);
    EXPECT_BYTES_EQ(StreamBytes(app->Streams()[1].get()), secondExpected);
    ExpectBufferedMessages(0, firstMessages, firstSize);
    ExpectBufferedMessages(firstMessages, app->Messages().size() - firstMessages, secondSize);
}

TEST_F(TransferTest, AfterAStopLaterImagesArriveWholeAndUnadjusted) {
    struct Case {
        const char* what;
        size_t answeredAt;  // the message answered S_FALSE
        bool firstAdjusted;
    } cases[] = {
        {"stopped during the first image", 0, false},
        {"stopped by the first image's end of stream", 7, true},  // 280 bytes in 40-byte chunks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Initialise(100, 0);
        app->AnswerMessageAt(c.answeredAt, S_FALSE);
        const std::vector<uint8_t> first =
            GreyBitmap(10, 10, [](LONG x, LONG) { return uint8_t(x); });
        ASSERT_EQ(first.size(), 54u + 1024u + 120u);
        const std::vector<uint8_t> second =
            GreyBitmap(12, 3, [](LONG, LONG y) { return uint8_t(y); });
        simulated::DriverOptions options;
        // Rounds the chunk size up: 1198 + 6 over 7 gives 172, so six chunks carry 1032 bytes and
        // the seventh the last 166. Messages 0 to 6 are then progress and message 7 is the end of
        // stream, which is what answeredAt counts on.
        options.chunkBytes = (first.size() + 6) / 7;  // seven progress messages for the first
        simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), first, options);
        EXPECT_HR_EQ(c.answeredAt < 7 ? run.statusAnswers.at(c.answeredAt) : run.endOfStreamAnswer,
                     S_FALSE);
        EXPECT_TRUE(filter->IsStopped());
        // The moment of the stop decides. An S_FALSE to a progress message comes before the
        // adjustment, so the buffered bytes are delivered as the driver wrote them; an S_FALSE to
        // the end of stream comes after the adjusted file has been written.
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()),
                        c.firstAdjusted ? EngineResult(first, 100, 0) : first);

        const size_t before = app->Messages().size();
        run = simulated::RunDriverTransfer(Filter(), second, SmallChunks());
        EXPECT_HR_EQ(run.getNextStream, S_OK);
        EXPECT_HR_EQ(run.endOfStreamAnswer, S_OK);
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), second);
        // A stopped filter still buffers: the application is told 0 bytes until the end of stream
        // and then the size of the unadjusted file, here 1114 bytes.
        ExpectBufferedMessages(before, app->Messages().size() - before, second.size());
        EXPECT_TRUE(filter->IsStopped());
        // A new acquisition adjusts again.
        ASSERT_HR_EQ(filter->InitializeFilter(item.get(), app.get()), S_OK);
        EXPECT_HR_EQ(
            simulated::RunDriverTransfer(Filter(), second, SmallChunks()).endOfStreamAnswer, S_OK);
        EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), EngineResult(second, 100, 0));
    }
}

// The filter hands on each answer as it is, including a success code it does not know, whereas
// GetNextStream turns such a code into S_OK. The driver double carries on after E_ABORT, so the
// later answer can be checked too.
TEST_F(TransferTest, ApplicationAnswersAreHandedToTheDriver) {
    Initialise(0, 0);
    app->AnswerMessageAt(1, E_ABORT);
    app->AnswerMessageAt(2, static_cast<HRESULT>(0x00040002));
    const std::vector<uint8_t> page = GreyBitmap(20, 5, [](LONG x, LONG) { return uint8_t(x); });
    simulated::TransferRecord run = simulated::RunDriverTransfer(Filter(), page, SmallChunks());
    // Stops the test here if there are too few answers, since the lines below index the first
    // three.
    ASSERT_GE(run.statusAnswers.size(), 3u);
    EXPECT_HR_EQ(run.statusAnswers[0], S_OK);
    EXPECT_HR_EQ(run.statusAnswers[1], E_ABORT);
    EXPECT_HR_EQ(run.statusAnswers[2], static_cast<HRESULT>(0x00040002));
    EXPECT_TRUE(filter->IsStopped());
}

TEST_F(TransferTest, SecondGetNextStreamWithoutAnEndOfStream) {
    Initialise(100, 0);
    simulated::DriverOptions broken = SmallChunks();
    // The driver leaves out the message that sets off the delivery, so the image stays in the
    // filter's buffer and the filter stream stays current until the next GetNextStream replaces
    // it.
    broken.skipEndOfStream = true;
    const std::vector<uint8_t> page = GreyBitmap(20, 5, [](LONG x, LONG) { return uint8_t(x); });
    EXPECT_HR_EQ(simulated::RunDriverTransfer(Filter(), page, broken).getNextStream, S_OK);
    EXPECT_TRUE(filter->HasCurrentFilterStream());
    // The abandoned image never reaches its stream; the next one is whole.
    EXPECT_HR_EQ(simulated::RunDriverTransfer(Filter(), page, SmallChunks()).endOfStreamAnswer,
                 S_OK);
    ASSERT_EQ(app->Streams().size(), 2u);
    EXPECT_EQ(StreamSize(app->Streams()[0].get()), 0u);
    EXPECT_BYTES_EQ(StreamBytes(app->Streams()[1].get()), EngineResult(page, 100, 0));
    // Replacing the abandoned filter stream also has to release the application's first stream,
    // leaving just the application's own reference.
    EXPECT_EQ(ReferencesOf(app->Streams()[0].get()), 1u);
}

TEST_F(TransferTest, MessagesOutsideAnImageReachTheApplicationUntouched) {
    Initialise(100, 0);
    const std::vector<uint8_t> page = GreyBitmap(8, 8, [](LONG x, LONG) { return uint8_t(x); });
    ASSERT_HR_EQ(simulated::RunDriverTransfer(Filter(), page, SmallChunks()).endOfStreamAnswer,
                 S_OK);
    // After the finished image no stream is current, so there is no count to replace: the numbers
    // 777, 888 and 999 must come through as sent. The last row has a message type and percentage
    // outside the usual ones, to show that neither is checked or corrected.
    const WiaTransferParams late[] = {{WIA_TRANSFER_MSG_STATUS, 100, 777, S_OK},
                                      {WIA_TRANSFER_MSG_END_OF_STREAM, 100, 888, E_FAIL},
                                      {99, -5, 999, S_FALSE}};
    for (const WiaTransferParams& sent : late) {
        // The callback takes a pointer it may write through, so it gets a copy and the original
        // stays as the reference.
        WiaTransferParams params = sent;
        // The answer is the application's S_OK, even for the message that carries E_FAIL as its
        // status.
        EXPECT_HR_EQ(Filter()->TransferCallback(3, &params), S_OK);
        const ReceivedMessage& got = app->Messages().back();
        EXPECT_EQ(got.flags, 3);
        EXPECT_EQ(got.params.lMessage, sent.lMessage);
        EXPECT_EQ(got.params.lPercentComplete, sent.lPercentComplete);
        EXPECT_EQ(got.params.ulTransferredBytes, sent.ulTransferredBytes);
        EXPECT_HR_EQ(got.params.hrErrorStatus, sent.hrErrorStatus);
    }
}

TEST_F(TransferTest, FilterReleasedWhileTheDriverStillWrites) {
    Initialise(100, 0);
    const Bstr name(L"Flatbed");
    ComPtr<IStream> driverStream;
    ASSERT_HR_EQ(Filter()->GetNextStream(0, name.get(), name.get(), driverStream.put()), S_OK);
    // Leaves the driver's reference as the one thing that keeps the filter stream alive. The
    // stream must not depend on the filter object for its writes from here on.
    filter.reset();
    // The stream lives on with the driver's reference and still takes writes.
    ULONG written = 0;
    EXPECT_HR_EQ(driverStream->Write("abc", 3, &written), S_OK);
    driverStream.reset();
    // No end of stream was sent, so the filter stream's own destruction has to give back the
    // application's stream.
    EXPECT_EQ(ReferencesOf(app->LastStream()), 1u);
}

TEST_F(TransferTest, DriverCallsAfterTheEndOfStreamAnswerEPointer) {
    Initialise(100, 0);
    const Bstr name(L"Flatbed");
    ComPtr<IStream> driverStream;
    ASSERT_HR_EQ(Filter()->GetNextStream(0, name.get(), name.get(), driverStream.put()), S_OK);
    const std::vector<uint8_t> page = GreyBitmap(8, 8, [](LONG x, LONG) { return uint8_t(x); });
    ULONG written = 0;
    // The whole page of 1142 bytes goes in with one write and no progress message, so the end of
    // stream alone is enough to have it adjusted and delivered.
    ASSERT_HR_EQ(driverStream->Write(page.data(), static_cast<ULONG>(page.size()), &written), S_OK);
    WiaTransferParams end = {WIA_TRANSFER_MSG_END_OF_STREAM, 100, page.size(), S_OK};
    EXPECT_HR_EQ(Filter()->TransferCallback(0, &end), S_OK);
    // The driver still owns a reference, so the object is valid, but the end of stream has
    // detached it from its data. The write is refused, and the comparison below confirms that the
    // delivered image did not change.
    EXPECT_HR_EQ(driverStream->Write(page.data(), 4, &written), E_POINTER);
    EXPECT_BYTES_EQ(StreamBytes(app->LastStream()), EngineResult(page, 100, 0));
}
