/*
 * Checks where text is inserted at the start of an HTML document's head, using a table of
 * documents and expected results. Each case runs the insertion once with a one-character marker
 * and compares the whole output, so both the position and the untouched rest are tested. The cases
 * follow the rules of an HTML parser, including for documents with no head tag or with broken
 * markup.
 */
#include "shell/server/head_insertion.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct InsertionCase {
  std::string document;
  std::string expected;  // the document with "|" where the head's content starts
};

class HeadInsertionTest : public testing::TestWithParam<InsertionCase> {};

TEST_P(HeadInsertionTest, InsertsWhereTheParserStartsTheHead) {
  // The marker occurs in none of the documents, so its place in the result is unambiguous.
  EXPECT_EQ(shell::server::InsertAtHeadStart(GetParam().document, "|"), GetParam().expected);
}

// Leading whitespace, comments, the doctype and a stray </div> are passed over. A head tag puts
// the marker behind it; other content, such as <p> or </br>, starts the head implicitly and puts
// it in front. A tag cut off before its ">" does the same, while an unclosed comment swallows the
// rest. A quoted attribute value may hold ">", but not in a doctype or where the quote does not
// open a value: <html ="a>b"> ends at the first ">".
INSTANTIATE_TEST_SUITE_P(
    Documents, HeadInsertionTest,
    testing::Values(
        InsertionCase{"<!DOCTYPE html><html><head><title>x</title></head></html>",
                      "<!DOCTYPE html><html><head>|<title>x</title></head></html>"},
        InsertionCase{"<!DOCTYPE html>\n<html lang=\"en\">\n  <head>\n    <meta charset=\"UTF-8\" />",
                      "<!DOCTYPE html>\n<html lang=\"en\">\n  <head>|\n    <meta charset=\"UTF-8\" />"},
        InsertionCase{"<HTML><HeAd lang=x>", "<HTML><HeAd lang=x>|"},
        InsertionCase{"<head data-x=\"a>b\"><meta>", "<head data-x=\"a>b\">|<meta>"},
        InsertionCase{"<head data-x='a>b'>", "<head data-x='a>b'>|"},
        InsertionCase{"<head/><title>", "<head/>|<title>"},
        InsertionCase{"<html a=b c='d>e' f=\"g>\" h=i/><head>", "<html a=b c='d>e' f=\"g>\" h=i/><head>|"},
        InsertionCase{"<html lang=\"<head>\"><head>", "<html lang=\"<head>\"><head>|"},
        InsertionCase{"<!-- <head> --><head>", "<!-- <head> --><head>|"},
        InsertionCase{"<!-- a -- b ---><head>", "<!-- a -- b ---><head>|"},
        InsertionCase{"<!--><head>", "<!--><head>|"},
        InsertionCase{"<!---><head>", "<!---><head>|"},
        InsertionCase{"<!-- x --!><head>", "<!-- x --!><head>|"},
        InsertionCase{"<?xml version=\"1.0\"?><head>", "<?xml version=\"1.0\"?><head>|"},
        InsertionCase{"</div><head>", "</div><head>|"},
        InsertionCase{"\xef\xbb\xbf<head>", "\xef\xbb\xbf<head>|"},
        InsertionCase{"<!DOCTYPE html><title>x</title>", "<!DOCTYPE html>|<title>x</title>"},
        InsertionCase{"<!DOCTYPE html>\n<html>\n  <body><p>", "<!DOCTYPE html>\n<html>\n  |<body><p>"},
        InsertionCase{"<html><p><head>", "<html>|<p><head>"},
        InsertionCase{"<header>", "|<header>"},
        InsertionCase{"<headx><head>", "|<headx><head>"},
        InsertionCase{"</html><head>", "|</html><head>"},
        InsertionCase{"</head>", "|</head>"},
        InsertionCase{"</br>", "|</br>"},
        InsertionCase{"", "|"},
        InsertionCase{"  \n ", "  \n |"},
        InsertionCase{"text<head>", "|text<head>"},
        InsertionCase{"  \n text", "  \n |text"},
        InsertionCase{"< head>", "|< head>"},
        InsertionCase{"<head", "|<head"},
        InsertionCase{"<html", "|<html"},
        InsertionCase{"<!-- never closed <head>", "<!-- never closed <head>|"},
        InsertionCase{"<!DOCTYPE html PUBLIC \"x>\"><head>", "<!DOCTYPE html PUBLIC \"x>|\"><head>"},
        InsertionCase{"<html =\"a>b\"><head>", "<html =\"a>|b\"><head>"},
        InsertionCase{"<html a= =\"x>\"><head>", "<html a= =\"x>|\"><head>"},
        InsertionCase{"<html><head><script>var a = '<head>'</script>",
                      "<html><head>|<script>var a = '<head>'</script>"}));

}  // namespace
