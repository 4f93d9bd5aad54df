// The script that the automation layer installs in a page's main world. It keeps a
// registry of objects by the ids that the program hands out, and runs batches of
// operations on them in one round trip (the operations and their layout: bridge_wire.h,
// whose codes the dispatch below spells).
//
// Value operations append their answer to the result array, which comes back as JSON
// text; object operations leave an empty entry in the registry when they fail, so the
// id reads as empty. Member
// names match without regard to case; "parentWindow", "execScript", "navigate",
// "selection" with "createRange", "tags" on collections and "cells" on tables are supplied.
#pragma once

namespace zefra::linux_backend {

inline constexpr char kBridgeScript[] = R"JS(
(function () {
  if (window.__zefra) return;
  // Ids are small and reused by the program, so the registry is a dense array.
  const objects = [null];
  const namesByPrototype = new WeakMap();

  function lowerNames(proto) {
    let names = namesByPrototype.get(proto);
    if (!names) {
      names = new Map();
      for (const k of Object.getOwnPropertyNames(proto)) names.set(k.toLowerCase(), k);
      namesByPrototype.set(proto, names);
    }
    return names;
  }

  // The member's real name, looked up without regard to case, or undefined.
  function resolve(o, name) {
    if (o === null || o === undefined) return undefined;
    name = String(name);
    if (name in Object(o)) return name;
    const lower = name.toLowerCase();
    for (let p = Object(o); p; p = Object.getPrototypeOf(p)) {
      const k = (p === o) ? Object.getOwnPropertyNames(p).find(n => n.toLowerCase() === lower)
                          : lowerNames(p).get(lower);
      if (k !== undefined) return k;
    }
    return undefined;
  }

  function isWindow(o) { return o !== null && typeof o === 'object' && o.window === o; }
  function isCollection(o) { return o instanceof HTMLCollection || o === allCollection || Array.isArray(o); }

  // The elements of a collection with a tag name, as a collection of its own.
  function tagged(o, tag) {
    if (o === allCollection) return document.getElementsByTagName(String(tag));
    const name = String(tag).toUpperCase();
    const found = Array.prototype.filter.call(o, e => e && e.tagName === name);
    found.item = function (i) { return this[i] === undefined ? null : this[i]; };
    return found;
  }

  // The selection as a text range: its markup and its text; none without a range.
  function textRange(win) {
    const selection = win.getSelection();
    if (!selection || selection.rangeCount === 0) return null;
    const range = selection.getRangeAt(0);
    const box = win.document.createElement('div');
    box.appendChild(range.cloneContents());
    return { htmlText: box.innerHTML, text: selection.toString() };
  }

  // Members that an older document model had and a modern engine lacks.
  const suppliedNames = new Set(['parentwindow', 'selection', 'navigate', 'tags', 'cells']);
  function supplied(o, lower) {
    if (!suppliedNames.has(lower)) return undefined;
    if (o instanceof Document && lower === 'parentwindow') return { v: o.defaultView };
    if (o instanceof Document && lower === 'selection') {
      const win = o.defaultView;
      return { v: { createRange: function () { return textRange(win); } } };
    }
    if (isWindow(o) && lower === 'navigate') {
      return { v: function (address) { o.location.href = String(address); } };
    }
    if (isCollection(o) && lower === 'tags') return { v: function (tag) { return tagged(o, tag); } };
    // A table's cells: every cell of every row, in row order (rows keep their own).
    if (o instanceof HTMLTableElement && lower === 'cells') {
      const cells = Array.prototype.flatMap.call(o.rows, row => Array.from(row.cells));
      cells.item = function (i) { return this[i] === undefined ? null : this[i]; };
      return { v: cells };
    }
    return undefined;
  }

  // Reads a member: a property, or a method called without arguments.
  function read(o, name) {
    const extra = supplied(o, String(name).toLowerCase());
    if (extra) return typeof extra.v === 'function' ? extra.v.call(o) : extra.v;
    const k = resolve(o, name);
    if (k === undefined) throw new Error('no member ' + name);
    const v = o[k];
    return typeof v === 'function' ? v.call(o) : v;
  }

  function call(o, name, args) {
    const lower = String(name).toLowerCase();
    if (lower === 'execscript' && isWindow(o)) {
      const language = String(args.length > 1 ? args[1] : 'JavaScript').toLowerCase();
      if (language === 'javascript' || language === 'jscript') o.eval(String(args[0]));
      return undefined;
    }
    const extra = supplied(o, lower);
    if (extra) return typeof extra.v === 'function' ? extra.v.apply(o, args) : extra.v;
    const k = resolve(o, name);
    if (k === undefined) throw new Error('no member ' + name);
    const v = o[k];
    if (typeof v === 'function') return v.apply(o, args);
    if (args.length === 0) return v;
    throw new Error('not a method ' + name);
  }

  function write(o, name, value) {
    const k = resolve(o, name);
    if (k === undefined) return false;
    o[k] = value;
    return true;
  }

  // document.all is an object whose typeof says "undefined"; it is the same object for
  // the page's whole life.
  const allCollection = document.all;
  function isObject(v) {
    return v !== null && (typeof v === 'object' || typeof v === 'function' || v === allCollection);
  }
  function scalar(v) {
    return (typeof v === 'boolean' || typeof v === 'number' || typeof v === 'string') ? v : null;
  }
  function target(id) {
    const o = objects[id];
    if (o === undefined || o === null) throw new Error('no object ' + id);
    return o;
  }
  function keep(into, produce) {
    let v = null;
    try { v = produce(); } catch (e) { v = null; }
    objects[into] = isObject(v) ? v : null;
  }
  function eachId(runs, visit) {
    for (let i = 0; i + 1 < runs.length; i += 2) {
      for (let id = runs[i], end = runs[i] + runs[i + 1]; id < end; ++id) visit(id);
    }
  }
  // A value as a read of one object answers it in a batch: empty for no object.
  function valueOf(o, name, plain) {
    if (o === undefined || o === null) return null;
    if (plain && name in o) {
      let v = o[name];
      if (typeof v === 'function') { try { v = v.call(o); } catch (e) { v = null; } }
      return scalar(v);
    }
    try { return scalar(read(o, name)); } catch (e) { return null; }
  }
  // A method looked up once for many calls; undefined where there is none.
  function methodOf(o, name) {
    const k = (o === undefined || o === null) ? undefined : resolve(o, name);
    return k === undefined ? undefined : o[k];
  }
  // A length as the program reads a value into a count: true is -1, a text is the
  // number it spells between blanks, truncated within 32 bits; anything else is none.
  function int32(v) {
    let n = 0;
    if (typeof v === 'boolean') n = v ? -1 : 0;
    else if (typeof v === 'number') n = v;
    else if (typeof v === 'string' && /[^ \t]/.test(v)) n = Number(v.replace(/^[ \t]+|[ \t]+$/g, ''));
    if (Number.isNaN(n)) return 0;
    return Math.max(-2147483648, Math.min(2147483647, Math.trunc(n)));
  }
  // As many items as the program takes from one exchange (webkit_automation.cpp).
  const maxItems = 1 << 24;
  // Items found by an "I" operation until an "A" operation gives them their ids.
  const kept = new Map();
  function answer(out, produce, failed) {
    let v = failed;
    try { v = produce(); } catch (e) { v = failed; }
    out.push(v);
  }

  Object.defineProperty(window, '__zefra', { value: Object.freeze({
    run(ops) {
      const out = [];
      for (const op of ops) {
        switch (op[0]) {
          case 'd': objects[op[1]] = document; break;
          case 'g': keep(op[3], () => read(target(op[1]), op[2])); break;
          case 'c': keep(op[4], () => call(target(op[1]), op[2], op[3])); break;
          case 'v': answer(out, () => scalar(read(target(op[1]), op[2])), null); break;
          case 'p': answer(out, () => write(target(op[1]), op[2], op[3]), false); break;
          case 'm': answer(out, () => scalar(call(target(op[1]), op[2], op[3])), null); break;
          case 'l': out.push(isObject(objects[op[1]])); break;
          case 'cr': {
            // One look-up of the method for the whole run; each call as if made alone.
            const o = objects[op[1]];
            const f = methodOf(o, op[2]);
            let n = op[3];
            eachId(op[5], id => {
              let v = null;
              if (typeof f === 'function') {
                try { v = f.call(o, n, op[4]); } catch (e) { v = null; }
              }
              ++n;
              objects[id] = isObject(v) ? v : null;
            });
            break;
          }
          case 'V': {
            const name = op[2];
            const plain = !suppliedNames.has(String(name).toLowerCase());
            eachId(op[1], id => out.push(valueOf(objects[id], name, plain)));
            break;
          }
          case 'I': {
            const name = op[4];
            const plain = !suppliedNames.has(String(name).toLowerCase());
            const collections = [];
            eachId(op[1], id => collections.push(objects[id]));
            const items = [], values = [];
            collections.forEach((o, k) => {
              // Past the program's limit the answer is refused anyway: the page's work is bounded.
              const n = Math.min(int32(valueOf(o, 'length', true)), maxItems + 1);
              const first = items.length;
              if (o instanceof HTMLCollection) {
                // The document's own list: item(i, 0) is its entry i.
                for (let i = 0; i < n; ++i) items.push(o[i]);
              } else {
                const item = methodOf(o, 'item');
                for (let i = 0; i < n; ++i) {
                  let v = null;
                  if (typeof item === 'function') {
                    try { v = item.call(o, i, 0); } catch (e) { v = null; }
                  }
                  items.push(isObject(v) ? v : null);
                }
              }
              out.push(items.length - first);
              if (op[3][k]) {
                for (let i = first; i < items.length; ++i) values.push(valueOf(items[i], name, plain));
              }
            });
            kept.set(op[2], items);
            for (const v of values) out.push(v);
            break;
          }
          case 'A': {
            const items = kept.get(op[1]) || [];
            kept.delete(op[1]);
            let k = 0;
            eachId(op[2], id => { objects[id] = k < items.length ? items[k++] : null; });
            break;
          }
          case 'F': eachId(op[1], id => { objects[id] = undefined; }); break;
        }
      }
      // One text crosses to the program faster than an array of values does.
      return JSON.stringify(out);
    }
  }), configurable: false, enumerable: false });
})();
)JS";

} // namespace zefra::linux_backend
