import type { NewsForm as NewsFormValue } from "./admin-types";
import { binder, Check, Field, FormFrame, type FormProps } from "./form-parts";

const CATEGORIES = [
  { value: "PATCH_NOTES", label: "Patch notes" },
  { value: "NEWS", label: "News" },
  { value: "MAINTENANCE", label: "Maintenance" },
  { value: "EVENTS", label: "Event" },
];

export function NewsForm({ value, onChange, saving, onSubmit }: FormProps<NewsFormValue>) {
  const bind = binder(value, onChange);
  return (
    <FormFrame
      saving={saving}
      saveLabel="Save article"
      onSubmit={onSubmit}
      checks={
        <>
          <Check label="Publish immediately" {...bind.check("publish")} />
          <Check label="Featured" {...bind.check("featured")} />
        </>
      }
    >
      <Field label="Title">
        <input class="field" type="text" required maxLength={180} placeholder="Patch 0.4.0" {...bind.text("title")} />
      </Field>
      <Field label="Slug">
        <input
          class="field"
          type="text"
          required
          pattern="[a-z0-9]+(-[a-z0-9]+)*"
          placeholder="patch-0-4-0"
          {...bind.text("slug")}
        />
      </Field>
      <Field label="Category">
        <select class="field" {...bind.choice("category")}>
          {CATEGORIES.map((category) => (
            <option key={category.value} value={category.value}>
              {category.label}
            </option>
          ))}
        </select>
      </Field>
      <Field label="Hero image URL (optional)">
        <input
          class="field"
          type="url"
          placeholder="https://cdn.example.com/veldrin/patch-0-4-0.jpg"
          {...bind.text("imageUrl")}
        />
      </Field>
      <Field label="Short description" wide>
        <textarea
          class="field"
          required
          maxLength={500}
          rows={3}
          placeholder="Shown in launcher cards."
          {...bind.text("shortDescription")}
        />
      </Field>
      <Field label="Article / patch notes" wide>
        <textarea
          class="field"
          required
          maxLength={50_000}
          rows={10}
          placeholder="Plain text patch notes. HTML is intentionally not executed."
          {...bind.text("content")}
        />
      </Field>
    </FormFrame>
  );
}
