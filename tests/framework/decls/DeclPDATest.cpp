// PDAs, e-mails, videos and audio logs: keywords, the text counts and the run-time lists, the
// e-mail text block and the parse-error warnings.
#include <gtest/gtest.h>

#include "framework/decls/DeclPDA.h"
#include "tests/framework/decls/DeclTypesFixture.h"

namespace {

// The helpers look a name up and cast the result to the class that goes with the type constant.
// The constant and the cast have to be changed together, since static_cast does no check at run
// time.
class DeclPDATest : public DeclTypesFixture {
protected:
    const vxDeclPDA* Pda(const char* name) {
        return static_cast<const vxDeclPDA*>(declManagerLocal.FindType(DECL_PDA, name, false));
    }
    const vxDeclEmail* Email(const char* name) {
        return static_cast<const vxDeclEmail*>(declManagerLocal.FindType(DECL_EMAIL, name, false));
    }
};

const char* const PDA_FILE =
    "pda p { name \"Ann's PDA\" FULLNAME \"Ann Smith\" icon guis/ann id 42 post Lab title Dr security 3\n"
    "  pda_email mail1 pda_email mail1 pda_audio log1 pda_video vid1 stray }\n"
    "email mail1 { to \"ann\" subject \"Hello\" text { \"Dear \" \"Ann,\" see you } from bob date \"1/2\" }\n"
    "email mail2 { subject two }\n"
    "email mail3 { subject three }\n"
    "email badtext { subject x text \"nobrace\" date late }\n"
    "video vid1 { name \"First\" video mat_vid audio snd_vid info \"i\" preview pre }\n"
    "video vid2 { name two }\n"
    "audio log1 { name \"Log\" audio snd_log info \"about\" preview p }\n"
    "audio log2 { name two }\n";

TEST_F(DeclPDATest, KeywordsAndRunTimeItems) {
    PutGame("newpdas/demo.pda", PDA_FILE);
    StartTypes();
    const vxDeclPDA* pda = Pda("p");
    EXPECT_STREQ(pda->GetPdaName(), "Ann's PDA");
    EXPECT_STREQ(pda->GetFullName(), "Ann Smith");
    EXPECT_STREQ(pda->GetIcon(), "guis/ann");
    EXPECT_STREQ(pda->GetID(), "42");
    EXPECT_STREQ(pda->GetPost(), "Lab");
    EXPECT_STREQ(pda->GetTitle(), "Dr");
    EXPECT_STREQ(pda->GetSecurity(), "3");
    // Both entries name mail1, and both count: duplicates in the text are kept.
    EXPECT_EQ(pda->GetNumEmails(), 2);
    EXPECT_EQ(pda->GetTextEmailCount(), 2);
    EXPECT_EQ(pda->GetTextVideoCount(), 1);
    // Items the text names are parsed with it.
    EXPECT_EQ(Record(DECL_EMAIL, "mail1")->GetState(), PARSED);
    EXPECT_EQ(Record(DECL_VIDEO, "vid1")->GetState(), PARSED);
    // A sound with no declaration parses from its implicit text (the name as its sample).
    EXPECT_EQ(Record(DECL_SOUND, "snd_log")->GetState(), PARSED);
    // Just the existence of the material's record is checked here, not its state.
    EXPECT_NE(Record(DECL_MATERIAL, "mat_vid"), nullptr);

    // With true, an e-mail already in the list is not added again; with false it is appended
    // regardless. The e-mails go 2, 2, 3 and then 4 with mail2, the videos go from 1 to 3, and the
    // audio logs from 1 to 2.
    pda->AddEmail("mail1", true);
    EXPECT_EQ(pda->GetNumEmails(), 2);
    pda->AddEmail("mail1", false);
    EXPECT_EQ(pda->GetNumEmails(), 3);
    pda->AddEmail("mail2");
    pda->AddVideo("vid2");
    pda->AddVideo("vid1", false);
    pda->AddAudio("log2");
    // Clears the output so that it holds just the messages of the three failed adds, which leave
    // the lists as they were.
    testCommon.Reset();
    pda->AddEmail("nomail");
    pda->AddVideo("novideo");
    pda->AddAudio("nolog");
    EXPECT_EQ(testCommon.printed, "Email nomail not found\nVideo novideo not found\nAudio log nolog not found\n");
    EXPECT_EQ(pda->GetNumEmails(), 4);
    EXPECT_EQ(pda->GetNumVideos(), 3);
    EXPECT_EQ(pda->GetNumAudios(), 2);
    EXPECT_STREQ(pda->GetEmailByIndex(3)->GetName(), "mail2");

    // Cuts e-mails and videos back to the counts read from the text, 2 and 1. Audio logs are not
    // touched, so log2 stays as the second one.
    pda->RemoveAddedEmailsAndVideos();
    EXPECT_EQ(pda->GetNumEmails(), 2);
    EXPECT_EQ(pda->GetNumVideos(), 1);
    EXPECT_EQ(pda->GetNumAudios(), 2);
    // An index below zero or one past the last item gives null.
    EXPECT_EQ(pda->GetEmailByIndex(-1), nullptr);
    EXPECT_EQ(pda->GetEmailByIndex(2), nullptr);
    EXPECT_STREQ(pda->GetAudioByIndex(1)->displayName.c_str(), "two");
    EXPECT_STREQ(pda->GetVideoByIndex(0)->audio.c_str(), "snd_vid");
    pda->SetSecurity("9");
    EXPECT_STREQ(pda->GetSecurity(), "9");

    const vxDeclEmail* mail = pda->GetEmailByIndex(0);
    // The tokens inside the braces are joined with nothing between them. The space after Dear
    // comes from inside its quotes, while the bare words see and you run together.
    EXPECT_STREQ(mail->text.c_str(), "Dear Ann,seeyou");
    EXPECT_STREQ(mail->from.c_str(), "bob");
    EXPECT_STREQ(mail->date.c_str(), "1/2");
    EXPECT_NE(Run("printPDA p").find("Implement me\n"), std::string::npos);
}

TEST_F(DeclPDATest, ParseErrorsWarnAndKeepWhatWasRead) {
    PutGame("newpdas/demo.pda", PDA_FILE);
    PutGame("newpdas/bad.pda", "pda cut { name \"one\"\n title \"open");
    StartTypes();
    testCommon.Reset();
    const vxDeclEmail* bad = Email("badtext");
    EXPECT_EQ(Warnings(), "file newpdas/demo.pda, line 6: Email decl 'badtext' had a parse error\n");
    EXPECT_STREQ(bad->subject.c_str(), "x");
    // The text keyword needs an opening brace. The quoted word in its place ends the parse, so the
    // date after it is never read, while the subject before it is kept.
    EXPECT_STREQ(bad->date.c_str(), "");  // reading stopped at the bad text

    testCommon.Reset();
    const vxDeclPDA* cut = Pda("cut");
    // The string left open at the end of the file leads to two warnings. The second, from the PDA
    // itself, is the one compared.
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_EQ(testCommon.warnings[1], "file newpdas/bad.pda, line 2: PDA decl 'cut' had a parse error");
    EXPECT_STREQ(cut->GetPdaName(), "one");

    // A missing item gets the default text, which still parses.
    const vxDeclEmail* missing = static_cast<const vxDeclEmail*>(declManagerLocal.FindType(DECL_EMAIL, "gone"));
    // The lookup above leaves out the false that the helpers pass, and so gets an e-mail for a
    // name that no file holds.
    EXPECT_EQ(missing->GetState(), DEFAULTED);
    EXPECT_STREQ(missing->to.c_str(), "5");
}

}  // namespace
