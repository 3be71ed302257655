#pragma once
// The ink rule of html::text_ink for scripts that write texts on a chart in
// the browser, where the page's background is read as drawn:
// zkInk(svg, usual) is `usual` (a #rrggbb colour) where it reads at 3:1 or
// better on the svg's background (its zk-bg rect, else the page's), else
// the dark title colour or white, whichever reads better.
#include <string_view>

namespace korv::plot::html {

// rgb(s): [r, g, b, a] of a #rrggbb or rgb()/rgba() text, else null;
// con(a, b): the contrast ratio of two colours.
#define KORV_INK_COLOUR_JS                                                                              \
  "function rgb(s){s=s||'';var m=/^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(s);"               \
  "if(m)return[parseInt(m[1],16),parseInt(m[2],16),parseInt(m[3],16),1];"                              \
  "m=/rgba?\\(([^)]*)\\)/.exec(s);if(!m)return null;var p=m[1].split(/[\\s,\\/]+/).map(parseFloat);"   \
  "return[p[0],p[1],p[2],p.length>3?p[3]:1];}"                                                         \
  "function lum(c){var k=[.2126,.7152,.0722],l=0;for(var i=0;i<3;i++){var v=c[i]/255;"                 \
  "l+=k[i]*(v<=.04045?v/12.92:Math.pow((v+.055)/1.055,2.4));}return l;}"                                \
  "function con(a,b){var x=lum(a),y=lum(b);return(Math.max(x,y)+.05)/(Math.min(x,y)+.05);}"

inline constexpr std::string_view kInkJs =
    "function zkInk(svg,u){" KORV_INK_COLOUR_JS
    "var bg=null,r=svg.querySelector('.zk-bg');"
    "if(r){var c=rgb(getComputedStyle(r).fill);if(c&&c[3]>=.5)bg=c;}"
    "if(!bg){var d=rgb(getComputedStyle(document.body).backgroundColor);bg=d&&d[3]>=.5?d:[255,255,255];}"
    "var o=rgb(u);if(o&&con(bg,o)>=3)return u;"
    "return con(bg,[26,32,44])>=con(bg,[255,255,255])?'#1a202c':'#ffffff';}";

// The same rule for the texts a page writes in its fixed inks, on a page
// background the caller chose: once the page has loaded, its entry motion
// has run and its scripts have placed their texts, each svg text whose fill is one of the inks in
// zkPageInk's list takes the rule's ink on what is drawn under its centre
// (the topmost filled shapes before it, with their opacity, over the svg's
// background and the page). A text on a light card of a dark page keeps
// its dark ink.
// The work is linear in texts + shapes: each svg's shapes are read once, in
// one pass without writes; only those whose screen box holds a listed text's
// centre (by a grid of the centres) are read further, and they are filed by
// their box in grids of 2^k x 2^k cells (a shape in the finest grid where
// it spans at most 2 x 2 cells), so a text looks at one cell a grid. Every
// ink is written after all reads.
// The work runs in slices of a few milliseconds, the page answering input
// between them, so no long task holds the tab while a page of 10^5 shapes
// is read; the inks are then written at once. Positions are read in
// the coordinates of each text's outermost svg, which a scroll between
// slices leaves as they were. window.zkPageInked resolves once every ink
// is written.
inline constexpr std::string_view kPageInkJs =
    "function zkPageInk(U){" KORV_INK_COLOUR_JS
    "var fin,SL=10;window.zkPageInked=new Promise(function(r){fin=r;});"
    "var HID='defs,clipPath,mask,pattern,marker,symbol',TH='[class*=\"zk-t-\"]',NUM=/^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)(e[-+]?\\d+)?\\s*$/i;"
    // the elements that may be moved by a transform of their own or have
    // their geometry set by a style: a transform attribute, a style rule or
    // inline style setting one, an animation (null where that cannot be
    // told: SMIL, a sheet it cannot read, nested rules); every other element
    // is drawn in its parent's coordinates, by its attributes
    "function moved(){var M=new Set(),P=['transform','translate','rotate','scale','offset-path','offset-distance',"
    "'offset-position','offset-anchor','offset-rotate','zoom','x','y','width','height','cx','cy','r','rx','ry'];"
    "function has(st){for(var k=0;k<P.length;k++)if(st.getPropertyValue(P[k]))return true;return false;}"
    "function add(L){for(var i=0;i<L.length;i++)M.add(L[i]);}"
    "function walk(L){for(var i=0;i<L.length;i++){var r=L[i];if(r instanceof CSSStyleRule){if(r.cssRules&&r.cssRules.length)throw 0;"
    "if(has(r.style))add(document.querySelectorAll(r.selectorText));}else if(r.styleSheet)walk(r.styleSheet.cssRules);"
    "else if(r.cssRules)walk(r.cssRules);}}"
    "try{if(document.querySelector('animate,animateMotion,animateTransform,set'))return null;"
    "var W=[].slice.call(document.styleSheets).concat(document.adoptedStyleSheets||[]);"
    "for(var i=0;i<W.length;i++)walk(W[i].cssRules);}catch(z){return null;}"
    "document.querySelectorAll('[style]').forEach(function(e){if(has(e.style))M.add(e);});"
    "add(document.querySelectorAll('[transform]'));"
    "(document.getAnimations?document.getAnimations():[]).forEach(function(a){if(a.effect&&a.effect.target)M.add(a.effect.target);});"
    "return M;}"
    "function run(){var MV=moved(),C=new Map(),V=new Map(),ts=document.querySelectorAll('svg text'),d=rgb(getComputedStyle(document.body)"
    ".backgroundColor),page=d&&d[3]>=.5?d:[255,255,255],G=new Map(),K=new Map(),O=new Map(),W=[];"
    // the next task, after the page's input
    "function soon(f){if(window.scheduler&&scheduler.postTask)scheduler.postTask(f);"
    "else{var c=new MessageChannel();c.port1.onmessage=function(){f();};c.port2.postMessage(0);}}"
    // f(0) ... f(n-1) in slices of about SL ms, then then(); the svgs'
    // screen matrices are read afresh each slice
    "function slices(n,f,then){var i=0;(function go(){var t=performance.now();V=new Map();try{"
    "while(i<n){f(i++);if(!(i&15)&&performance.now()-t>SL)return soon(go);}}catch(z){fin();throw z;}then();})();}"
    // a screen matrix m in the coordinates of the outermost svg
    "function rel(m,svg){if(!m)return null;var v=V.get(svg);if(v===undefined){v=svg.getScreenCTM();v=v?v.inverse():null;"
    "V.set(svg,v);}return v?v.multiply(m):null;}"
    // the opacity an element is drawn with: its own times its parents'
    "function alpha(e){if(!e||e.nodeType!==1)return 1;var a=O.get(e);"
    "if(a===undefined){a=parseFloat(getComputedStyle(e).opacity)*alpha(e.parentElement);O.set(e,a);}return a;}"
    // a shape's matrix in its svg: its parent's where no transform can be
    // its own
    "function ctm(s,svg){if(MV&&!MV.has(s)){var p=s.parentNode,m=C.get(p);"
    "if(m===undefined){m=p&&p.getScreenCTM?rel(p.getScreenCTM(),svg):null;C.set(p,m);}if(m)return m;}"
    "return rel(s.getScreenCTM(),svg);}"
    "function cell(v,o,w,n){var c=Math.floor((v-o)/w*n);return c>0?(c<n?c:n-1):0;}"
    // the box of a rect, circle or ellipse from its attributes in plain
    // numbers, where no style sets its geometry (null else: read as laid out)
    "function num(s,a){var v=s.getAttribute(a);return v!==null&&NUM.test(v)?+v:NaN;}"
    "function own(s){if(!MV||MV.has(s))return null;var n=s.localName,x,y,w,h;"
    "if(n==='rect'){x=num(s,'x');y=num(s,'y');w=num(s,'width');h=num(s,'height');}"
    "else if(n==='circle'){var r=num(s,'r');x=num(s,'cx')-r;y=num(s,'cy')-r;w=h=2*r;}"
    "else if(n==='ellipse'){var rx=num(s,'rx'),ry=num(s,'ry');x=num(s,'cx')-rx;y=num(s,'cy')-ry;w=2*rx;h=2*ry;}"
    "else return null;return w>=0&&h>=0&&isFinite(x+y+w+h)?{x:x,y:y,width:w,height:h}:null;}"
    // the box of a shape drawn with m, widened by a pixel (unbounded
    // where it is not known)
    "function box(s,m){var l=Infinity,r=-Infinity,t=Infinity,u=-Infinity;try{var b=own(s)||s.getBBox();"
    "for(var j=0;j<4;j++){var x=j&1?b.x+b.width:b.x,y=j&2?b.y+b.height:b.y,X=m.a*x+m.c*y+m.e,Y=m.b*x+m.d*y+m.f;"
    "l=Math.min(l,X);r=Math.max(r,X);t=Math.min(t,Y);u=Math.max(u,Y);}}catch(z){l=NaN;}"
    "return isFinite(l)&&isFinite(r)&&isFinite(t)&&isFinite(u)?[l-1,r+1,t-1,u+1]:null;}"
    // whether any of the points P may lie in a box: a summed count of them
    // over a grid
    "function points(P){var x0=Infinity,y0=Infinity,x1=-Infinity,y1=-Infinity,F=[];"
    "for(var i=0;i<P.length;i++){var p=P[i];if(!isFinite(p.x)||!isFinite(p.y))continue;F.push(p);"
    "x0=Math.min(x0,p.x);x1=Math.max(x1,p.x);y0=Math.min(y0,p.y);y1=Math.max(y1,p.y);}"
    "var n=Math.min(256,Math.ceil(Math.sqrt(F.length))||1),w=Math.max(x1-x0,1e-9),h=Math.max(y1-y0,1e-9),"
    "C=new Int32Array((n+1)*(n+1));"
    "for(var i=0;i<F.length;i++)C[(cell(F[i].y,y0,h,n)+1)*(n+1)+cell(F[i].x,x0,w,n)+1]++;"
    "for(var y=1;y<=n;y++)for(var x=1;x<=n;x++)C[y*(n+1)+x]+=C[(y-1)*(n+1)+x]+C[y*(n+1)+x-1]-C[(y-1)*(n+1)+x-1];"
    "return function(b){if(!F.length)return false;if(!b)return true;if(b[1]<x0||b[0]>x1||b[3]<y0||b[2]>y1)return false;"
    "var a0=cell(b[0],x0,w,n),a1=cell(b[1],x0,w,n)+1,b0=cell(b[2],y0,h,n),b1=cell(b[3],y0,h,n)+1;"
    "return C[b1*(n+1)+a1]-C[b0*(n+1)+a1]-C[b1*(n+1)+a0]+C[b0*(n+1)+a0]>0;};}"
    // an svg's filled shapes that may lie under one of its texts T, in
    // document order, each text's count of those before it, and the grids,
    // to then(g)
    "function grid(svg,T,then){var all=svg.querySelectorAll('rect,circle,ellipse,path,polygon,text'),S=[],at=new Map(),"
    "near=points(T.map(function(x){return x[2];})),x0=Infinity,y0=Infinity,x1=-Infinity,y1=-Infinity;"
    "slices(all.length,function(i){var s=all[i];if(s.localName==='text'){at.set(s,S.length);return;}"
    "var m=ctm(s,svg);if(!m)return;var b=box(s,m);if(!near(b))return;"
    "if(s.closest(HID))return;var cs=getComputedStyle(s);"
    "if(cs.display==='none'||cs.visibility!=='visible')return;"
    // a theme's filter: a style rule over the mark's own filter attribute
    // (on a page whose marks take the filters by group, kPageInkGroupCheck
    // follows: or the filter of the group the mark is drawn in)
    "var q=/[\"']/g,fl=cs.filter,th=fl!=='none'&&fl.replace(q,'')!==(s.getAttribute('filter')||'').replace(q,'')&&!!s.closest(TH);"
    // (a shape without a fill lies under nothing, a theme's filter only
    // glows along its stroke)
    "var c=rgb(cs.fill)||(th&&cs.fill!=='none'?[0,0,0,1]:null);if(!c)return;"
    "var a=c[3]*parseFloat(cs.fillOpacity)*alpha(s);if(!(a>.02))return;"
    "var e={s:s,c:c,a:a,m:m,th:th,l:-Infinity,r:Infinity,t:-Infinity,u:Infinity};"
    "if(b){e.l=b[0];e.r=b[1];e.t=b[2];e.u=b[3];x0=Math.min(x0,e.l);x1=Math.max(x1,e.r);y0=Math.min(y0,e.t);"
    "y1=Math.max(y1,e.u);}S.push(e);},function(){"
    "var D=1;while(D<12&&Math.pow(4,D)<S.length)D++;"
    "var g={S:S,at:at,D:D,x0:x0,y0:y0,w:Math.max(x1-x0,1e-9),h:Math.max(y1-y0,1e-9),top:[],L:[]};"
    "for(var k=0;k<D;k++)g.L.push(new Map());"
    "slices(S.length,function(i){var e=S[i],put=false;"
    "for(var k=D;k>=1&&!put&&e.l>-Infinity;k--){var n=1<<k,a0=cell(e.l,x0,g.w,n),a1=cell(e.r,x0,g.w,n),"
    "b0=cell(e.t,y0,g.h,n),b1=cell(e.u,y0,g.h,n);if(a1-a0>1||b1-b0>1)continue;put=true;"
    "for(var ca=a0;ca<=a1;ca++)for(var cb=b0;cb<=b1;cb++){var key=cb*n+ca,q=g.L[k-1].get(key);"
    "if(!q)g.L[k-1].set(key,q=[]);q.push(i);}}"
    "if(!put)g.top.push(i);},function(){then(g);});});}"
    // the filled shapes under p among the first lim, topmost first, down to
    // the first opaque one; null where one is drawn through a theme's
    // filter, whose colours (of its fill, or a gradient's) this script
    // cannot read: the page wrote the ink of a text on such a mark for the
    // mark as the theme shows it
    "function under(g,p,lim){var Q=[g.top],P=[],R=[];"
    "for(var k=1;k<=g.D;k++){var n=1<<k,q=g.L[k-1].get(cell(p.y,g.y0,g.h,n)*n+cell(p.x,g.x0,g.w,n));"
    "if(q)Q.push(q);}"
    "for(var j=0;j<Q.length;j++){var lo=0,hi=Q[j].length;while(lo<hi){var mid=(lo+hi)>>1;"
    "if(Q[j][mid]<lim)lo=mid+1;else hi=mid;}P.push(lo-1);}"
    "for(;;){var best=-1,bj=-1;for(var j=0;j<Q.length;j++)if(P[j]>=0&&Q[j][P[j]]>best){best=Q[j][P[j]];bj=j;}"
    "if(bj<0)break;P[bj]--;var e=g.S[best];if(!(p.x>=e.l&&p.x<=e.r&&p.y>=e.t&&p.y<=e.u))continue;"
    "var I=e.i||(e.i=e.m.inverse());"
    "if(!e.s.isPointInFill({x:I.a*p.x+I.c*p.y+I.e,y:I.b*p.x+I.d*p.y+I.f}))continue;"
    "if(e.th)return null;R.push([e.c,e.a]);if(e.a>=.999)break;}return R;}"
    // the listed texts and their centres, by outermost svg
    "slices(ts.length,function(i){var t=ts[i],f=(t.getAttribute('fill')||'').toLowerCase();"
    "if(U.indexOf(f)<0)return;var svg=t.ownerSVGElement;while(svg&&svg.ownerSVGElement)svg=svg.ownerSVGElement;"
    "if(!svg)return;var b,m;try{b=t.getBBox();m=ctm(t,svg);}catch(e){return;}if(!m)return;"
    "var T=G.get(svg);if(!T)G.set(svg,T=[]);"
    "var x=b.x+b.width/2,y=b.y+b.height/2;T.push([t,f,{x:m.a*x+m.c*y+m.e,y:m.b*x+m.d*y+m.f}]);},function(){"
    "var A=[];G.forEach(function(T,svg){A.push([svg,T]);});"
    "(function next(j){if(j>=A.length)return write();var T=A[j][1];grid(A[j][0],T,function(g){"
    "slices(T.length,function(i){var t=T[i][0],f=T[i][1];"
    "var L=under(g,T[i][2],g.at.has(t)?g.at.get(t):0),bg=page.slice(0,3);if(!L)return;"
    "for(var j=L.length-1;j>=0;j--){var l=L[j];bg=[0,1,2].map(function(n){return l[1]*l[0][n]+(1-l[1])*bg[n];});}"
    "var k=bg.join()+f,v=K.get(k);if(v===undefined){v=con(bg,rgb(f))>=3?'':"
    "con(bg,[26,32,44])>=con(bg,[255,255,255])?'#1a202c':'#ffffff';K.set(k,v);}if(v)W.push(t,v);},"
    "function(){next(j+1);});});})(0);});"
    // the inks, all at once: each frame that restyles any of them repaints
    // the whole svg, so one frame costs least
    "function write(){for(var i=0;i<W.length;i+=2)W[i].setAttribute('fill',W[i+1]);fin();}}"
    "function later(){var A=document.getAnimations?document.getAnimations().filter(function(a){"
    "var t=a.effect&&a.effect.getComputedTiming();return t&&isFinite(t.endTime);}):[];"
    "Promise.all(A.map(function(a){return a.finished.catch(function(){});})).then(function(){"
    "requestAnimationFrame(function(){requestAnimationFrame(run);});});}"
    "if(document.readyState==='complete')later();else addEventListener('load',later);}";

#undef KORV_INK_COLOUR_JS

// The classes of the groups a theme's filters are given to where a page
// has too many marks to filter one by one (theme::ThemedMarks).
inline constexpr std::string_view kThemeShapeGroup = "zk-tf";
inline constexpr std::string_view kThemeBarGroup = "zk-tfb";
// How both groups open.
inline constexpr std::string_view kThemeGroupOpen = "<g class=\"zk-tf";

// The end of kPageInkJs's theme check, and what the grouped form has there.
inline constexpr std::string_view kPageInkThemeCheck = "&&!!s.closest(TH);";
inline constexpr std::string_view kPageInkGroupCheck =
    "&&!!s.closest(TH)||!!s.closest(TH+' g.zk-tf,'+TH+' g.zk-tfb');";

// kPageInkJs with the group check: for a page whose marks are in a theme's
// groups.
std::string_view page_ink_grouped_js();
// The script a page takes: the grouped form where it holds a theme's group.
std::string_view page_ink_js(std::string_view page);

}  // namespace korv::plot::html
