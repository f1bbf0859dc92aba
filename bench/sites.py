"""The eleven pages that 全搜 loads, as the benchmark's server answers them.

Each entry: the fixture's name (bench/pages/NAME.html, pictures in bench/pages/NAME/), the host
and path the request arrives with, and the full address as the program requests it for the
start-up query of 编辑框1. The server picks a fixture by host and path alone.
"""

from urllib.parse import quote_from_bytes

# What 编辑框1 holds when the program starts; the program form-encodes its GB18030 bytes.
QUERY = "Lumeca在线综合服务中心"


def form_encoded(text):
    return quote_from_bytes(text.encode("gb18030"), safe="*-._").replace("%20", "+")


_Q = form_encoded(QUERY)

# In the order 全搜 loads them: the advert strip, the nine engines, the home page.
PAGES = [
    ("advert", "www.lumeca.com", "/gg/so1.htm", "http://www.lumeca.com/gg/so1.htm"),
    ("baidu", "image.baidu.com", "/i",
     f"http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word={_Q}&z=0"),
    ("google", "images.google.com", "/images",
     f"http://images.google.com/images?q={_Q}&hl=zh-CN&btnG=%E6%90%9C%25"),
    ("yahoo", "image.cn.yahoo.com", "/search",
     f"http://image.cn.yahoo.com/search?p={_Q}&source=ysearch_img_hp_search&pid="),
    ("netease", "image.163.com", "/picSearch.php", f"http://image.163.com/picSearch.php?q={_Q}&tp=0"),
    ("iask", "p.iask.com", "/p", f"http://p.iask.com/p?k={_Q}"),
    ("sogou", "pic.sogou.com", "/imgsearch.jsp", f"http://pic.sogou.com/imgsearch.jsp?keyword={_Q}&sogouhome="),
    ("yisou", "image.yisou.com", "/search", f"http://image.yisou.com/search?p={_Q}"),
    ("zhongsou", "image.zhongsou.com", "/i", f"http://image.zhongsou.com/i?w={_Q}&t=&l="),
    ("tom", "search.tom.com", "/searchpic.php", f"http://search.tom.com/searchpic.php?word={_Q}"),
    ("home", "www.lumeca.com", "/", "http://www.lumeca.com/"),
]

# Pictures on every page, served from the page's own host as /thumbs/NAME/NN.png.
PICTURES_PER_PAGE = 20


def picture_path(name, index):
    return f"/thumbs/{name}/{index:02d}.png"


def addresses(query):
    """The eleven addresses 全搜 loads for a query of 编辑框1, in PAGES' order."""
    return [address.replace(_Q, form_encoded(query)) for _, _, _, address in PAGES]
