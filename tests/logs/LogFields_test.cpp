/*
 * Checks how log fields are looked up by name and how a value is cut to the form its field stores.
 * The name checks are plain calls, while each storage case is a row with a field, an input and the
 * expected text, run through one shared body.
 */
#include <gtest/gtest.h>

#include "logs/LogFields.h"

using namespace vantrel;

TEST(LogFields, NamesMatchWithoutRegardToCase)
{
    EXPECT_EQ(fieldIndexOf("DOMAIN"), fDomain);
    EXPECT_EQ(fieldIndexOf("dayofweek"), fDayOfWeek);
    EXPECT_EQ(fieldIndexOf("DomExt"), fDomExt);
    // A name one letter short is no match: the whole name has to agree, and -1 stands for no such
    // field.
    EXPECT_EQ(fieldIndexOf("Domai"), -1);
    EXPECT_EQ(fieldIndexOf(""), -1);
}

struct StoredCase {
    const char *name;
    int field;
    std::string value;
    std::string stored;
};

class StoredForm : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredForm, CutsToTheFieldsRoomAndDropsTrailingBlanks)
{
    EXPECT_EQ(std::string(storedForm(GetParam().field, GetParam().value)), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Fields, StoredForm, testing::Values(
    StoredCase{"MethodCutToFour", fCommand, "PROPFIND", "PROP"},
    StoredCase{"ProtocolCutToTen", fProtocol, "HTTP/1.1-extended", "HTTP/1.1-e"},
    StoredCase{"SuffixCutToThree", fDomExt, "localhost", "loc"},
    StoredCase{"VFieldKeepsLongValue", fDomain, std::string(40, 'h'), std::string(40, 'h')},
    StoredCase{"UserDeclaredOneKeepsToken", fUser, "frank123", "frank123"},
    StoredCase{"VFieldCutAt254", fFile, std::string(300, 'f'), std::string(254, 'f')},
    StoredCase{"TrailingBlanksDropped", fProtocol, "HTTP/1.0 ", "HTTP/1.0"},
    StoredCase{"AllBlankIsEmpty", fCode, "   ", ""},
    StoredCase{"BlankInsideKept", fTime, "13:55:36 -0700", "13:55:36 -0700"}),
    [](const testing::TestParamInfo<StoredCase> &i) { return std::string(i.param.name); });
