/*
 * Joins three fixed paragraphs and the address from search::homePageAddress() into one string,
 * built anew on each call.
 */
#include "app/helptext.h"

#include "search/enginetable.h"

namespace tarnivo {

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kIndent[] = "    ";

constexpr char kParagraph1[] =
    "在互联网中要找到自己需要的内容就需要用到搜索引擎功能。搜索引擎网站各自有各自的特点，他们各有所长。"
    "比如百度的搜索更符合中国人的习惯，Google的搜索功能强大，《Tarnivo》将网络上的搜索资源和十几个强大的"
    "搜索引擎进行整合方便您的使用，给您最霸道的搜索。";
constexpr char kParagraph2[] =
    "您现在所使用的只是《Tarnivo》的一个搜索功能模块。他的其他模块还包括软件整合搜索、新闻整合搜索、"
    "音乐整合搜索、电影整合搜索、地图整合搜索等等强大整合搜索功能。";
// Cut in two so that helpText() can set the home page address between the halves.
constexpr char kParagraph3Before[] = "如果您想使用不带广告的全功能的整合搜索服务，请去";
constexpr char kParagraph3After[] = "下载《Tarnivo》。";

} // namespace

Text helpText()
{
    // A Text rather than the bare array, because + cannot join two char arrays.
    const Text lineBreak = kCrLf;
    const Text paragraphBreak = lineBreak + lineBreak;
    return lineBreak + lineBreak + lineBreak + kIndent + toText(kParagraph1) + paragraphBreak + kIndent
        + toText(kParagraph2) + paragraphBreak + kIndent + toText(kParagraph3Before) + search::homePageAddress()
        + toText(kParagraph3After);
}

} // namespace tarnivo
