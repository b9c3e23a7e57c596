#include "Errors.h"
#include "FakeSettingsStore.h"
#include "LoadPath.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;
using TReadFailure = TFakeSettings::TReadFailure;

const std::string kOpen = "OpenKey \\Software\\Quorvel\\Listamo";
const std::string kRead = "ReadString Load Path";

std::string MessageOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ERegistryException& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ReadLoadPath, TakesTheStoredPathOrWritesTheDefaultBack)
{
    auto settings = std::make_shared<TFakeSettings>();
    EXPECT_EQ(ReadLoadPath(FakeStoreFactory(settings)), "todo.txt");
    EXPECT_EQ(
        settings->Calls, (Calls { kOpen, kRead, "WriteString Load Path=todo.txt", "CloseKey", "Release" }));

    settings->Calls.clear();
    settings->Values["Load Path"] = "/home/me/my list, \"old\".txt";
    EXPECT_EQ(ReadLoadPath(FakeStoreFactory(settings)), "/home/me/my list, \"old\".txt");
    EXPECT_EQ(settings->Calls, (Calls { kOpen, kRead, "CloseKey", "Release" }));

    settings->Calls.clear();
    settings->CanOpen = false;
    EXPECT_EQ(ReadLoadPath(FakeStoreFactory(settings)), "");
    EXPECT_EQ(settings->Calls, (Calls { kOpen, "Release" }));
}

TEST(ReadLoadPath, RaisesTheStoresErrorsAndStillReleasesIt)
{
    auto settings = std::make_shared<TFakeSettings>();
    settings->ReadFailure = TReadFailure::InvalidType;
    EXPECT_EQ(
        MessageOf([&] { ReadLoadPath(FakeStoreFactory(settings)); }), "Invalid data type for 'Load Path'");
    settings->ReadFailure = TReadFailure::GetFailed;
    EXPECT_EQ(
        MessageOf([&] { ReadLoadPath(FakeStoreFactory(settings)); }), "Failed to get data for 'Load Path'");
    settings->ReadFailure = TReadFailure::None;
    settings->WriteFails = true;
    EXPECT_EQ(
        MessageOf([&] { ReadLoadPath(FakeStoreFactory(settings)); }), "Failed to set data for 'Load Path'");
    EXPECT_EQ(settings->Made, 3);
    EXPECT_EQ(settings->Released, 3);
    EXPECT_EQ(settings->Calls.back(), "Release");
}

TEST(StoreLoadPath, WritesANonEmptyPathWhenTheStoreOpens)
{
    auto settings = std::make_shared<TFakeSettings>();
    StoreLoadPath(FakeStoreFactory(settings), "");
    EXPECT_EQ(settings->Made, 0);

    StoreLoadPath(FakeStoreFactory(settings), "other.txt");
    EXPECT_EQ(settings->Values["Load Path"], "other.txt");
    EXPECT_EQ(settings->Calls, (Calls { kOpen, "WriteString Load Path=other.txt", "CloseKey", "Release" }));

    settings->Calls.clear();
    settings->CanOpen = false;
    StoreLoadPath(FakeStoreFactory(settings), "third.txt");
    EXPECT_EQ(settings->Values["Load Path"], "other.txt");
    EXPECT_EQ(settings->Calls, (Calls { kOpen, "Release" }));

    settings->CanOpen = true;
    settings->WriteFails = true;
    EXPECT_EQ(MessageOf([&] { StoreLoadPath(FakeStoreFactory(settings), "x.txt"); }),
        "Failed to set data for 'Load Path'");
    EXPECT_EQ(settings->Made, settings->Released);
}
