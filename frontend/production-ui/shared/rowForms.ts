// Each drawn row of a long table holds its fields in a form of its own. A browser that fills in forms
// reads every field outside a form again on each key typed in one of them, once the page has few
// enough of them (a table scrolled to its top has no drawn rows above the window): in a form of its
// own, a key typed in a row reads that row's fields only.
import { useLayoutEffect, type RefObject } from "react";

/** The fields a form filler reads. */
const fields = "input:not([form]), select:not([form]), textarea:not([form])";

let tables = 0;

/** The row of `table`'s bodies that is or holds `node`. */
export function bodyRowOf(table: Element, node: Node | null): HTMLTableRowElement | null {
  for (let n: Node | null = node; n && n !== table; n = n.parentNode) {
    if (n instanceof HTMLTableRowElement && n.parentElement?.tagName === "TBODY" && n.parentElement.parentElement === table) return n;
  }
  return null;
}

/**
 * Gives the fields of each drawn row of the bodies of `table` (`data-stub` marks rows not drawn) a
 * form of their own, kept while the row is drawn, from when `ready` holds. The forms submit nothing:
 * Enter in a row's only text field does what it did without one.
 */
export function useRowForms(table: RefObject<HTMLTableElement | null>, ready: boolean) {
  useLayoutEffect(() => {
    const el = table.current;
    if (!ready || !el || typeof MutationObserver !== "function") return;
    const holder = document.createElement("div");
    holder.hidden = true;
    document.body.append(holder);
    const prefix = `row-form-${++tables}-`;
    let made = 0;
    const formOf = new Map<Element, HTMLFormElement>();
    const hold = (row: Element) => {
      if ((row as HTMLElement).dataset.stub) return;
      const loose = row.querySelectorAll(fields);
      if (!loose.length) return;
      let form = formOf.get(row);
      if (!form) {
        form = document.createElement("form");
        form.id = prefix + made++;
        form.noValidate = true;
        form.addEventListener("submit", (e) => e.preventDefault());
        holder.append(form);
        formOf.set(row, form);
      }
      for (const field of loose) field.setAttribute("form", form.id);
    };
    const isBody = (node: Node) => node instanceof HTMLTableSectionElement && node.tagName === "TBODY" && node.parentNode === el;
    const rows = (node: Node): Element[] => {
      if (isBody(node)) return [...(node as HTMLTableSectionElement).rows];
      const row = bodyRowOf(el, node);
      return row ? [row] : [];
    };
    const gone = () => {
      for (const [row, form] of formOf) {
        if (row.isConnected && bodyRowOf(el, row)) continue;
        form.remove();
        formOf.delete(row);
      }
    };
    for (const body of el.tBodies) for (const row of body.rows) hold(row);
    // Rows come and go as the window moves; a drawn row may get a field of its own later.
    const watch = new MutationObserver((changes) => {
      let removed = false;
      for (const change of changes) {
        const sections = change.target === el || isBody(change.target);
        removed ||= sections && change.removedNodes.length > 0;
        if (sections) {
          change.addedNodes.forEach((node) => rows(node).forEach(hold));
          continue;
        }
        const row = bodyRowOf(el, change.target);
        if (row) hold(row);
      }
      if (removed) gone();
    });
    watch.observe(el, { childList: true, subtree: true });
    return () => {
      watch.disconnect();
      holder.remove();
    };
  }, [table, ready]);
}
