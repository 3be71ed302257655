// A speech-bubble note over one mark, and a movable frame over a block of
// heatmap columns with a zoomed live copy of the framed cells.
#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/browser/script_form.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/css_value.hpp"

namespace korv::methods {
namespace {

// Looks for a bar with the wanted index first, then for another mark with data-x and data-y, and
// draws nothing if neither exists. The stem starts 4 units above the bar's top centre or the
// point's centre. The bubble's middle line is 42 units above the mark but at least 28 below the
// plot's top: with a top of 36, a mark at y 200 gives 158, and one at y 80 gives 64 instead of 38.
// Width is estimated from the text length, so 10 characters give 78. The note is set through
// textContent and is not parsed as markup.
constexpr std::string_view kCallout =
    "(function(){var cfg=window.__zk_callout__;if(!cfg)return;var svg=document.querySelector('svg');if(!svg)return;"
    "var i=String(cfg.i),t=svg.querySelector('rect[data-idx=\"'+i+'\"][data-v]')||"
    "svg.querySelector('[data-idx=\"'+i+'\"][data-x][data-y]');if(!t)return;"
    "function num(a){return parseFloat(t.getAttribute(a))||0;}var x,y;"
    "if(t.tagName.toLowerCase()==='rect'){x=num('x')+num('width')/2;y=num('y');}else{x=num('cx');y=num('cy');}"
    "var zk=(svg.getAttribute('data-zk')||'').split(',').map(Number),pT=zk[1]||36,tx=x,ty=Math.max(pT+28,y-42);"
    "var NS='http://www.w3.org/2000/svg';function mk(n,a){var e=document.createElementNS(NS,n);"
    "for(var k in a)e.setAttribute(k,a[k]);return e;}var g=mk('g',{}),w=Math.max(40,cfg.t.length*6.2+16);"
    "g.appendChild(mk('line',{x1:x,y1:y-4,x2:tx,y2:ty+14,stroke:cfg.c,'stroke-width':1.3}));"
    "g.appendChild(mk('rect',{x:tx-w/2,y:ty-14,width:w,height:22,rx:5,fill:cfg.c,opacity:0.94}));"
    "var s=mk('text',{x:tx,y:ty+1,'text-anchor':'middle','font-size':10.5,'font-weight':700,fill:'#fff'});"
    "s.textContent=cfg.t;g.appendChild(s);svg.appendChild(g);})()";

// The chart is cloned before the frame layer is added, so the zoomed copy shows no frame; later
// changes just move its viewBox. Each draw() empties and rebuilds the layer, including the handle
// being dragged, so move and release are listened for on the document, and offsets count from the
// press position. Moves stay inside the chart, and resizing keeps at least one cell. Row positions
// are gathered before the column and row filters, so labels can list rows outside the frame. The
// first draw() comes last because panel() needs the wrapper, label column and button to exist.
constexpr std::string_view kCadrage =
    "(function(){var cfg=window.__zk_cadrage__;if(!cfg)return;var svg=document.querySelector('svg');if(!svg)return;"
    "var cells=svg.querySelectorAll('rect[data-c]');if(!cells.length)return;var copy=svg.cloneNode(true);"
    "var tc=cfg.c||[],tr=cfg.r,fc=cfg.f||'#6366f1';function num(e,a){return parseFloat(e.getAttribute(a))||0;}"
    "var mnX=Infinity,mxX=-Infinity,mnY=Infinity,mxY=-Infinity,colX={},rowY={},any=false;"
    "cells.forEach(function(c){var cn=c.getAttribute('data-c'),rn=c.getAttribute('data-r'),x=num(c,'x'),y=num(c,'y');"
    "if(rn!=null&&(!rowY.hasOwnProperty(rn)||y<rowY[rn]))rowY[rn]=y;if(tc.indexOf(cn)<0)return;"
    "if(tr&&tr.indexOf(rn)<0)return;any=true;mnX=Math.min(mnX,x);mxX=Math.max(mxX,x+num(c,'width'));"
    "mnY=Math.min(mnY,y);mxY=Math.max(mxY,y+num(c,'height'));"
    "if(!colX.hasOwnProperty(cn)||x<colX[cn])colX[cn]=x;});if(!any)return;"
    "var cellW=num(cells[0],'width'),cellH=num(cells[0],'height'),"
    "svgW=parseFloat(svg.getAttribute('width'))||1300,svgH=parseFloat(svg.getAttribute('height'))||300;"
    "var fx=mnX-4,fy=mnY-4,fw=mxX-mnX+8,fh=mxY-mnY+8,HS=8,EP=20,labels=false;"
    "var seps=Object.keys(colX).map(function(k){return colX[k];}).sort(function(a,b){return a-b;}).slice(1)"
    ".map(function(x){return x-0.5;});var NS='http://www.w3.org/2000/svg';"
    "function mk(n,a){var e=document.createElementNS(NS,n);for(var k in a)e.setAttribute(k,a[k]);return e;}"
    "var layer=mk('g',{'class':'zk-cadrage'});svg.appendChild(layer);var drag=null;"
    "function pt(e){var m=svg.getScreenCTM(),p=svg.createSVGPoint();p.x=e.clientX;p.y=e.clientY;"
    "return m?p.matrixTransform(m.inverse()):{x:e.clientX,y:e.clientY};}"
    "function start(mode){return function(e){if(e.button!==0)return;e.preventDefault();e.stopPropagation();"
    "drag={m:mode,p:pt(e),f:[fx,fy,fw,fh]};};}"
    "function draw(){while(layer.firstChild)layer.removeChild(layer.firstChild);"
    "layer.appendChild(mk('rect',{x:fx,y:fy,width:fw,height:fh,fill:fc,opacity:0.07,rx:3}));"
    "seps.forEach(function(x){if(x>fx&&x<fx+fw)layer.appendChild(mk('line',{x1:x,y1:fy,x2:x,y2:fy+fh,stroke:fc,"
    "'stroke-width':1,opacity:0.3}));});"
    "layer.appendChild(mk('rect',{x:fx,y:fy,width:fw,height:fh,fill:'none',stroke:fc,'stroke-width':2,rx:2}));"
    "[[fx,fy,1,1],[fx+fw,fy,-1,1],[fx,fy+fh,1,-1],[fx+fw,fy+fh,-1,-1]].forEach(function(c){"
    "var a={stroke:fc,'stroke-width':3,'stroke-linecap':'round'};"
    "layer.appendChild(mk('line',Object.assign({x1:c[0],y1:c[1],x2:c[0]+12*c[2],y2:c[1]},a)));"
    "layer.appendChild(mk('line',Object.assign({x1:c[0],y1:c[1],x2:c[0],y2:c[1]+12*c[3]},a)));});"
    "var da=mk('rect',{x:fx+HS,y:fy+HS,width:Math.max(0,fw-2*HS),height:Math.max(0,fh-2*HS),fill:'transparent'});"
    "da.style.cursor='move';da.addEventListener('mousedown',start('move'));layer.appendChild(da);"
    "[['nw',fx,fy],['ne',fx+fw,fy],['sw',fx,fy+fh],['se',fx+fw,fy+fh]].forEach(function(h){"
    "var r=mk('rect',{x:h[1]-4,y:h[2]-4,width:8,height:8,fill:'#fff',stroke:fc,'stroke-width':1.5,rx:1,"
    "'class':'zk-cad-h zk-cad-'+h[0]});r.style.cursor=h[0]+'-resize';r.addEventListener('mousedown',start(h[0]));"
    "layer.appendChild(r);});panel();}"
    "document.addEventListener('mousemove',function(e){if(!drag)return;var p=pt(e),dx=p.x-drag.p.x,dy=p.y-drag.p.y,"
    "f=drag.f,m=drag.m;if(m==='move'){fx=Math.min(Math.max(0,f[0]+dx),svgW-fw);fy=Math.min(Math.max(0,f[1]+dy),svgH-fh);}"
    "else{var r=f[0]+f[2],b=f[1]+f[3];if(m.indexOf('w')>=0){fx=Math.min(r-cellW,f[0]+dx);fw=r-fx;}"
    "if(m.indexOf('e')>=0)fw=Math.max(cellW,f[2]+dx);if(m.indexOf('n')>=0){fy=Math.min(b-cellH,f[1]+dy);fh=b-fy;}"
    "if(m.indexOf('s')>=0)fh=Math.max(cellH,f[3]+dy);}draw();});"
    "document.addEventListener('mouseup',function(){drag=null;});"
    "var host=svg.parentNode,box=document.createElement('div');box.className='zk-cad-panel';"
    "box.style.cssText='display:flex;justify-content:center;align-items:center;gap:10px;padding-bottom:10px;"
    "border-bottom:1.5px solid '+fc+'44;margin-bottom:6px';"
    "function btn(t,small){var b=document.createElement('button');b.textContent=t;b.style.cssText='cursor:pointer;"
    "padding:'+(small?'4px 8px':'6px 12px')+';border-radius:8px;font-size:'+(small?'11px':'16px')+';border:1px solid '"
    "+fc+'55;color:'+fc+';background:rgba(99,102,241,0.07)'+(small?';font-weight:700':'');"
    "b.addEventListener('mouseenter',function(){b.style.background='rgba(99,102,241,0.18)';});"
    "b.addEventListener('mouseleave',function(){b.style.background=b===lb&&labels?'rgba(99,102,241,0.25)':"
    "'rgba(99,102,241,0.07)';});return b;}"
    "var left=btn('\\u2190'),right=btn('\\u2192'),up=btn('\\u2191'),down=btn('\\u2193'),lb=btn('Labels',true);"
    "left.className='zk-cad-left';right.className='zk-cad-right';up.className='zk-cad-up';down.className='zk-cad-down';"
    "lb.className='zk-cad-labels';"
    "var col=document.createElement('div');col.style.cssText='display:none;position:relative;min-width:64px;"
    "flex-shrink:0;font-size:10px;color:#334155;text-align:right;';"
    "var wrap=document.createElement('div');wrap.style.cssText='border:1.5px solid '+fc+'33;border-radius:4px;"
    "overflow:hidden;';wrap.appendChild(copy);var mid=document.createElement('div');"
    "mid.style.cssText='display:flex;flex-direction:column;align-items:center;gap:4px';mid.appendChild(wrap);"
    "mid.appendChild(lb);var ud=document.createElement('div');ud.style.cssText='display:flex;flex-direction:column;gap:4px';"
    "ud.appendChild(up);ud.appendChild(down);[left,col,mid,right,ud].forEach(function(e){box.appendChild(e);});"
    "if(host)host.insertBefore(box,svg);"
    "function panel(){var vx=fx-EP,vy=fy-EP,vw=fw+2*EP,vh=fh+2*EP;if(labels){vy=Math.min(vy,0);vh=fy+fh+EP-vy;}"
    "var wpx=Math.round(svgH*vw/vh);copy.setAttribute('viewBox',vx+' '+vy+' '+vw+' '+vh);"
    "copy.setAttribute('width',wpx);copy.setAttribute('height',svgH);wrap.style.width=wpx+'px';"
    "col.style.display=labels?'block':'none';col.style.height=svgH+'px';col.innerHTML='';"
    "if(labels)Object.keys(rowY).sort(function(a,b){return rowY[a]-rowY[b];}).forEach(function(r){"
    "var s=document.createElement('span');s.textContent=r;s.style.cssText='position:absolute;right:4px;"
    "white-space:nowrap;transform:translateY(-50%);top:'+((rowY[r]-vy)*svgH/vh+cellH*svgH/vh/2)+'px';"
    "col.appendChild(s);});lb.style.background=labels?'rgba(99,102,241,0.25)':'rgba(99,102,241,0.07)';}"
    "left.addEventListener('click',function(){fx=Math.max(0,fx-cellW);draw();});"
    "right.addEventListener('click',function(){fx=Math.min(svgW-fw,fx+cellW);draw();});"
    "up.addEventListener('click',function(){fy=Math.max(0,fy-cellH);draw();});"
    "down.addEventListener('click',function(){fy=Math.min(svgH-fh,fy+cellH);draw();});"
    "lb.addEventListener('click',function(){labels=!labels;draw();});draw();})()";

}  // namespace

// Reads the index, the text and the colour without testing whether they are present, so the caller
// must have filled all three.
std::string edit_callout(std::string page, const Arg* a) {
  std::string s = "window.__zk_callout__={\"i\":";
  // The index is written as an unsigned number. The script turns it back into a string and puts it
  // in an attribute selector, where it has to equal the mark's data-idx exactly.
  text::append_uint(s, a[0].count);
  s.append(",\"t\":");
  browser::push_text(s, a[1].text);
  s.append(",\"c\":");
  browser::push_text(s, a[2].text);
  // The configuration is assigned before the script text because the script runs at once and
  // returns if the global is not set.
  s.append("};").append(kCallout);
  return browser::body_script(std::move(page), s);
}

// cadrage(cols, rows=None, color=None). The colour ends up in style text of
// the panel, so anything but a CSS colour leaves the page as it is.
std::string edit_cadrage(std::string page, const Arg* a) {
  // The default is chosen before the check, so the same test covers both the given and the default
  // colour.
  const std::string_view colour = a[2].present ? a[2].text : "#6366f1";
  if (!plot::html::is_css_colour(colour)) return page;
  std::string s = "window.__zk_cadrage__={c:";
  // Names are compared with data-c as whole strings, and unknown names are skipped. If no cell
  // matches, the script ends before it adds a frame or panel. Otherwise the frame is the box
  // around the matching cells plus 4 units on each side: cells from x 100 to 160 give a frame
  // starting at 96 with width 68.
  browser::push_text_list(s, a[0].texts);
  s.append(",r:");
  // Null and an empty list mean different things to the script. Null turns the row filter off, so
  // the frame spans all rows that have cells in the chosen columns. An empty list still counts as
  // a filter, matches no row and leaves the chart without a frame.
  if (a[1].present) browser::push_text_list(s, a[1].texts);
  else s.append("null");
  s.append(",f:");
  browser::push_text(s, colour);
  // The panel shows the frame plus 20 units on each side at the full chart height, and its width
  // follows from the ratio. A frame of 68 by 52 gives a view of 108 by 92, so at a chart height of
  // 300 the copy is 352 wide. With labels on, the view is stretched up to the chart's top edge or
  // beyond, which brings in whatever is drawn above the cells.
  s.append("};").append(kCadrage);
  return browser::body_script(std::move(page), s);
}

}  // namespace korv::methods
