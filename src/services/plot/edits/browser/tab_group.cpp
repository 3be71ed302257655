// Charts shown in frames of one document and given one group name become
// one tabbed box in that document. The tabs carry the box and frame ids as
// data attributes and one delegated listener in the parent switches them:
// no handler text is ever built from ids.
#include "services/plot/edits/browser/browser_edits.hpp"
#include "services/plot/edits/browser/script_form.hpp"

namespace korv::methods {
namespace {

// The tab strip comes first in the box markup and the frame holder second. Left and right use the
// row class, top and bottom the column class. For right and bottom the reverse class gives the
// strip order:2, so it is drawn after the frames although the markup stays the same.
constexpr std::string_view kGroupCss =
    ".zk-group-wrap{display:flex;border:1px solid #e5e7eb;border-radius:8px;overflow:hidden}"
    ".zk-group-wrap.zk-group-col{flex-direction:column}"
    ".zk-group-wrap.zk-group-row{flex-direction:row}"
    ".zk-group-tabs{display:flex}"
    ".zk-group-wrap.zk-group-col .zk-group-tabs{flex-direction:row;flex-wrap:wrap;border-bottom:1px solid #e5e7eb}"
    ".zk-group-wrap.zk-group-col.zk-group-rev .zk-group-tabs{order:2;border-bottom:none;border-top:1px solid #e5e7eb}"
    ".zk-group-wrap.zk-group-row .zk-group-tabs{flex-direction:column;border-right:1px solid #e5e7eb;min-width:140px}"
    ".zk-group-wrap.zk-group-row.zk-group-rev .zk-group-tabs{order:2;border-right:none;border-left:1px solid #e5e7eb}"
    ".zk-group-tab{padding:10px 16px;border:none;background:none;color:#6b7280;cursor:pointer;font-size:13px;"
    "font-family:system-ui,sans-serif;text-align:left;border-bottom:2px solid transparent}"
    ".zk-group-wrap.zk-group-row .zk-group-tab{border-bottom:none;border-left:2px solid transparent}"
    ".zk-group-tab:hover{color:#111827}"
    ".zk-group-tab.zk-group-act{color:#111827;font-weight:600;border-bottom-color:#111827}"
    ".zk-group-wrap.zk-group-row .zk-group-tab.zk-group-act{border-left-color:#111827}"
    ".zk-group-body{flex:1;min-width:0}"
    ".zk-group-body iframe{width:100%;border:none}";

// Frames load in any order: a frame that arrives after the box was made
// before a later sibling still joins that box, so the box is looked for
// among all the group's frames, not only the first.

// Runs in the parent document (its own realm), so the listener outlives
// the frames, which reload when they move into the box.
constexpr std::string_view kParentScript =
    "window.__zkGroupShow=function(w,e){w.querySelectorAll('iframe').forEach(function(f){"
    "f.style.setProperty('display','none','important');});e.style.setProperty('display','block','important');};"
    "window.__zkGroupClick=function(btn,wid,eid){var w=document.getElementById(wid),e=document.getElementById(eid);"
    "if(!w||!e)return;w.querySelectorAll('.zk-group-tab').forEach(function(t){t.classList.remove('zk-group-act');});"
    "btn.classList.add('zk-group-act');window.__zkGroupShow(w,e);};"
    "document.addEventListener('click',function(ev){var b=ev.target&&ev.target.closest?"
    "ev.target.closest('.zk-group-tab'):null;if(!b)return;"
    "window.__zkGroupClick(b,b.getAttribute('data-zk-box'),b.getAttribute('data-zk-frame'));});";

// Runs inside the chart's frame and leaves early when there is no frame element, when reading it
// throws, or when the name is null or empty. The group name and the chart's title are stored on
// the frame element, where the script of a sibling frame reads them later. The text ends at an
// open assignment, so a script string must follow.
constexpr std::string_view kChartHead =
    "(function(){var fe;try{fe=window.frameElement;}catch(e){return;}var name=window.__zk_group_name__;"
    "if(!fe||name==null||name==='')return;var pos=window.__zk_group_pos__||'top',pd=window.parent.document;"
    "var ttl=document.querySelector('.zk-ttl');fe.setAttribute('data-zk-group',name);"
    "fe.setAttribute('data-zk-group-label',ttl?ttl.textContent:'');var hd=pd.head||pd.documentElement;"
    "if(!pd.getElementById('zk-group-style')){var st=pd.createElement('style');st.id='zk-group-style';st.textContent=";

// Closes the style block and ends at another assignment that needs a string. The id check keeps
// the parent at one click listener however many charts load.
constexpr std::string_view kChartMid =
    ";hd.appendChild(st);}if(!pd.getElementById('zk-group-script')){var sc=pd.createElement('script');"
    "sc.id='zk-group-script';sc.textContent=";

// Groups the frames that carry the name, once there are two. Frames marked as grouped are skipped,
// which matters because a moved frame reloads and runs this again. Say frames 1 and 3 load first:
// the box goes in where frame 1 stood, with two tabs. When frame 2 arrives, it finds that box and
// adds a third tab, labelled Chart 3 if it has no title. The height is measured before the move,
// with the style height and then 400 to fall back on.
constexpr std::string_view kChartTail =
    ";hd.appendChild(sc);}function sfx(){return Math.random().toString(36).slice(2)+Date.now().toString(36);}"
    "function gather(){var fs=Array.prototype.filter.call(pd.querySelectorAll('iframe'),function(f){"
    "return f.getAttribute('data-zk-group')===name;});if(fs.length<2)return;var first=fs[0],pp=first.parentNode,box=null;"
    "fs.forEach(function(f){var q=f.parentNode;if(!box&&q&&q.classList&&q.classList.contains('zk-group-body'))"
    "box=q.parentNode;});if(!box){box=pd.createElement('div');"
    "box.id='zk-wrap-'+sfx();box.className='zk-group-wrap '+(pos==='left'||pos==='right'?'zk-group-row':'zk-group-col')"
    "+(pos==='right'||pos==='bottom'?' zk-group-rev':'');var tb=pd.createElement('div');tb.className='zk-group-tabs';"
    "var bd=pd.createElement('div');bd.className='zk-group-body';box.appendChild(tb);box.appendChild(bd);"
    "pp.insertBefore(box,first);}var tabs=box.querySelector('.zk-group-tabs'),body=box.querySelector('.zk-group-body');"
    "fs.forEach(function(f){if(f.getAttribute('data-zk-grouped')==='1')return;f.setAttribute('data-zk-grouped','1');"
    "if(!f.id)f.id='zk-frame-'+sfx();var n=tabs.children.length,b=pd.createElement('button');"
    "b.className='zk-group-tab'+(n===0?' zk-group-act':'');"
    "b.textContent=f.getAttribute('data-zk-group-label')||('Chart '+(n+1));b.setAttribute('data-zk-box',box.id);"
    "b.setAttribute('data-zk-frame',f.id);tabs.appendChild(b);"
    "var h=f.getBoundingClientRect().height||parseFloat(f.style.height)||400,old=f.parentNode;body.appendChild(f);"
    "f.style.setProperty('height',h+'px','important');f.style.setProperty('display',n===0?'block':'none','important');"
    "if(old&&old!==body){if(n===0){old.style.setProperty('height','auto','important');"
    "old.style.setProperty('overflow','visible','important');}else{old.style.setProperty('height','0','important');"
    "old.style.setProperty('min-height','0','important');old.style.setProperty('overflow','hidden','important');}}});}"
    "gather();setTimeout(gather,80);})()";

// Head, mid and tail are one function cut at the two places where a string belongs, so they must
// be joined in this order. The text is built on the first call and reused after that.
const std::string& chart_script() {
  static const std::string s = [] {
    std::string t(kChartHead);
    browser::push_text(t, kGroupCss);
    t.append(kChartMid);
    browser::push_text(t, kParentScript);
    t.append(kChartTail);
    return t;
  }();
  return s;
}

}  // namespace

// The position counts only for the chart whose script creates the box; later frames join the box
// as it stands.
std::string edit_group(std::string page, const Arg* a) {
  const std::string_view p = a[1].text;
  // Anything but the three listed words becomes top, the empty text included.
  const std::string_view pos = (p == "left" || p == "right" || p == "bottom") ? p : "top";
  std::string s = "window.__zk_group_name__=";
  browser::push_text(s, a[0].text);
  s.append(";window.__zk_group_pos__=");
  browser::push_text(s, pos);
  // Both globals must be set before the script, which reads them as soon as it runs. Without the
  // semicolon the script's opening bracket would be read as a call on the position string.
  s.append(";").append(chart_script());
  return browser::body_script(std::move(page), s);
}

}  // namespace korv::methods
