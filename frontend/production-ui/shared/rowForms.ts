// Each drawn row of a long table holds its fields in a form of its own. A browser that fills in forms
// reads every field outside a form again on each key typed in one of them, once the page has few
// enough of them (a table scrolled to its top has no drawn rows above the window): in a form of its
// own, a key typed in a row reads that row's fields only.
import { useLayoutEffect, type RefObject } from "react";

/** The fields a form filler reads. */
const fields = "input:not([form]), select:not([form]), textarea:not([form])";

let tables = 0;

/**
 * Gives the fields of each drawn row of `body` (its children, `data-stub` marking rows not drawn) a
 * form of their own, kept while the row is drawn. The forms submit nothing: Enter in a row's only
 * text field does what it did without one.
 */
export function useRowForms(body: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const el = body.current;
    if (!el || typeof MutationObserver !== "function") return;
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
    const drop = (row: Node) => {
      const form = formOf.get(row as Element);
      if (!form || row.parentNode === el) return;
      form.remove();
      formOf.delete(row as Element);
    };
    for (const row of el.children) hold(row);
    // Rows come and go as the window moves; a drawn row may get a field of its own later.
    const watch = new MutationObserver((changes) => {
      for (const change of changes) {
        if (change.target === el) {
          change.removedNodes.forEach(drop);
          change.addedNodes.forEach((row) => row instanceof Element && hold(row));
          continue;
        }
        let row: Node | null = change.target;
        while (row && row.parentNode !== el) row = row.parentNode;
        if (row instanceof Element) hold(row);
      }
    });
    watch.observe(el, { childList: true, subtree: true });
    return () => {
      watch.disconnect();
      holder.remove();
    };
  }, [body]);
}
