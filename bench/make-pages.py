#!/usr/bin/env python3
"""Writes the benchmark's eleven fixture pages into bench/pages/: NAME.html, a picture results
page of about 260 kB with its 20 thumbnails NAME/NN.png (posterised colour fields with a
sparse grain, about a JPEG thumbnail's size). The output is committed; a re-run gives the same bytes.

Run: python3 bench/make-pages.py
"""

import math
import os
import random
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from sites import PAGES, PICTURES_PER_PAGE, QUERY, picture_path

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pages")
WIDTH, HEIGHT = 150, 112


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x01" + row for row in rows)  # filter 1 (Sub) on every row
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def picture(rng):
    """A smooth colour field with blobs and grain, Sub-filtered row by row."""
    base = [rng.randrange(40, 220) for _ in range(3)]
    blobs = [(rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT), rng.uniform(15, 60),
              [rng.randrange(-90, 90) for _ in range(3)]) for _ in range(4)]
    wave = (rng.uniform(0.02, 0.09), rng.uniform(0.02, 0.09), rng.uniform(10, 35))
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        previous = [0, 0, 0]
        for x in range(WIDTH):
            shade = wave[2] * math.sin(x * wave[0] + y * wave[1])
            grain = 6 if rng.random() < 0.2 else 0
            pixel = []
            for c in range(3):
                value = base[c] + shade
                for bx, by, radius, tint in blobs:
                    d = ((x - bx) ** 2 + (y - by) ** 2) / (radius * radius)
                    if d < 4:
                        value += tint[c] * math.exp(-d)
                # Posterised, with a sparse grain: PNG keeps it near a JPEG thumbnail's size.
                pixel.append(max(0, min(255, int(value) // 6 * 6 + grain)))
            for c in range(3):
                row.append((pixel[c] - previous[c]) & 0xFF)
            previous = pixel
        rows.append(bytes(row))
    return png(WIDTH, HEIGHT, rows)


FILLER = ("高清图片 壁纸 风景 城市 夜景 山水 摄影作品 素材 下载 设计 插画 头像 动漫 美食 旅游 建筑 "
          "花卉 动物 汽车 科技 服务中心 在线 综合 资讯 大全 精选 最新 热门 推荐 相关 更多").split()


def page(name, host, rng):
    captions = [" ".join(rng.sample(FILLER, 4)) for _ in range(PICTURES_PER_PAGE)]
    items = []
    for i, caption in enumerate(captions):
        size = f"{rng.randrange(320, 1920)}×{rng.randrange(240, 1200)}"
        kb = rng.randrange(20, 900)
        items.append(
            f'<li class="r" data-i="{i}"><a class="t" href="http://{host}/view?id={name}{i:02d}" target="_blank">'
            f'<img src="{picture_path(name, i)}" width="{WIDTH}" height="{HEIGHT}" alt="{caption}"></a>'
            f'<a class="n" href="http://{host}/view?id={name}{i:02d}">{QUERY} {caption}</a>'
            f'<span class="m">{size} · {kb}k · jpg</span><span class="u">http://{host}/p/{rng.randrange(10**8)}.jpg</span></li>')
    related = "".join(f'<a href="/s?q={i}">{" ".join(rng.sample(FILLER, 2))}</a>' for i in range(24))
    # Results pages carry their state in the page; about 80 kB of it, as such pages do.
    state = ",".join(
        '{"id":"%s%04d","t":"%s","w":%d,"h":%d,"u":"http://%s/o/%d.jpg","s":"%s"}'
        % (name, i, " ".join(rng.sample(FILLER, 5)), rng.randrange(200, 2000), rng.randrange(200, 2000), host,
           rng.randrange(10**9), "%016x" % rng.getrandbits(64))
        for i in range(500))
    return f"""<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<title>{QUERY}_图片搜索 ({name})</title>
<link rel="icon" href="data:,">
<style>
body{{margin:0;font:13px/1.5 sans-serif;color:#222;background:#fff}}
#hd{{height:56px;border-bottom:1px solid #e3e3e3;display:flex;align-items:center;padding:0 16px;gap:12px}}
#hd b{{font-size:22px;color:#3060c0}}#hd input{{width:360px;height:26px;border:1px solid #aab}}
#hd button{{height:30px;padding:0 16px;background:#3060c0;color:#fff;border:0}}
#tabs a{{margin-right:14px;color:#333;text-decoration:none}}#tabs a.on{{font-weight:bold;border-bottom:2px solid #3060c0}}
#bd{{padding:12px 16px}}ul.g{{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;gap:14px}}
li.r{{width:{WIDTH + 10}px;overflow:hidden}}li.r img{{display:block;border:1px solid #ddd;padding:4px}}
li.r .n{{display:block;height:38px;overflow:hidden;color:#1a0dab}}li.r .m,li.r .u{{display:block;color:#777;font-size:12px}}
li.r .u{{color:#080;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}}
#rel a{{display:inline-block;margin:4px 10px 4px 0}}#pg a{{margin:0 6px}}#ft{{color:#999;padding:16px;border-top:1px solid #eee}}
</style></head><body>
<div id="hd"><b>图片</b><form action="/s"><input name="q" value="{QUERY}"><button>搜索</button></form>
<div id="tabs"><a href="/w">网页</a><a class="on" href="/i">图片</a><a href="/n">新闻</a><a href="/m">音乐</a></div></div>
<div id="bd"><p class="c">找到相关图片约 {rng.randrange(10**5, 10**6)} 张</p>
<ul class="g">{"".join(items)}</ul>
<div id="rel">相关搜索：{related}</div>
<div id="pg">{"".join(f'<a href="?pn={p}">{p}</a>' for p in range(1, 11))}<a href="?pn=2">下一页</a></div></div>
<div id="ft">{host} · 图片搜索</div>
<script>
var state=[{state}];
(function(){{var list=document.querySelectorAll("li.r");for(var i=0;i<list.length;i++){{
list[i].addEventListener("mouseenter",function(e){{e.currentTarget.style.background="#f4f7ff"}});
list[i].addEventListener("mouseleave",function(e){{e.currentTarget.style.background=""}});}}
document.querySelector("p.c").title=state.length+" items";}})();
</script>
</body></html>
"""


def main():
    os.makedirs(OUT, exist_ok=True)
    total = 0
    for number, (name, host, _, _) in enumerate(PAGES):
        rng = random.Random(1000 + number)
        folder = os.path.join(OUT, name)
        os.makedirs(folder, exist_ok=True)
        html = page(name, host, rng).encode("utf-8")
        with open(os.path.join(OUT, name + ".html"), "wb") as f:
            f.write(html)
        size = len(html)
        for i in range(PICTURES_PER_PAGE):
            data = picture(rng)
            with open(os.path.join(folder, os.path.basename(picture_path(name, i))), "wb") as f:
                f.write(data)
            size += len(data)
        total += size
        print(f"{name:9s} {size / 1024:6.0f} kB")
    print(f"total     {total / 1024:6.0f} kB")


if __name__ == "__main__":
    main()
