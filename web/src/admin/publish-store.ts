// The publish center's state: the list of entries, the three form values and the lines that
// report a save or a status change. One store per visit of the "Content" tab.
import { messageOf } from "../api/api-error";
import { createPageStore, type PageStore } from "../stores/page-store";
import type { AdminApi } from "./admin-api";
import { defaultForms, type AdminContent, type AdminForms, type ContentKind, type EntryId } from "./admin-types";

export interface PublishState {
  tab: ContentKind;
  content: AdminContent | null;
  loading: boolean;
  saving: boolean;
  error: string | null;
  success: string | null;
  forms: AdminForms;
  setTab(tab: ContentKind): void;
  setForm<K extends ContentKind>(kind: K, value: AdminForms[K]): void;
  loadContent(token: string): Promise<void>;
  // Sends the form of the current tab; on success it is back at its defaults.
  submit(token: string): Promise<void>;
  changeStatus(token: string, kind: ContentKind, id: EntryId, publish: boolean): Promise<void>;
}

export const UNABLE_TO_LOAD_CONTENT = "Unable to load content.";
export const UNABLE_TO_SAVE = "Unable to save.";
export const UNABLE_TO_UPDATE_STATUS = "Unable to update status.";

export function createPublishStore(api: AdminApi): PageStore<PublishState> {
  const create: { [K in ContentKind]: (token: string, form: AdminForms[K]) => Promise<void> } = {
    news: api.createNews,
    game: api.createGameRelease,
    launcher: api.createLauncherRelease,
  };

  return createPageStore<PublishState>((update, read) => {
    const loadContent = async (token: string) => {
      update({ loading: true });
      try {
        update({ content: await api.content(token), error: null });
      } catch (error) {
        update({ error: messageOf(error, UNABLE_TO_LOAD_CONTENT) });
      }
      update({ loading: false });
    };

    async function send<K extends ContentKind>(token: string, kind: K) {
      await create[kind](token, read().forms[kind]);
      update({ forms: { ...read().forms, [kind]: defaultForms()[kind] } });
    }

    return {
      tab: "news",
      content: null,
      loading: true,
      saving: false,
      error: null,
      success: null,
      forms: defaultForms(),

      setTab: (tab) => update({ tab }),
      setForm: (kind, value) => update({ forms: { ...read().forms, [kind]: value } }),
      loadContent,

      submit: async (token) => {
        const kind = read().tab;
        update({ saving: true, error: null, success: null });
        try {
          await send(token, kind);
          update({ success: kind === "news" ? "Article saved." : "Release saved." });
          await loadContent(token);
        } catch (error) {
          update({ error: messageOf(error, UNABLE_TO_SAVE) });
        }
        update({ saving: false });
      },

      changeStatus: async (token, kind, id, publish) => {
        update({ saving: true, error: null });
        try {
          await api.setPublished(token, kind, id, publish);
          update({ success: publish ? "Published." : "Moved back to draft." });
          await loadContent(token);
        } catch (error) {
          update({ error: messageOf(error, UNABLE_TO_UPDATE_STATUS) });
        }
        update({ saving: false });
      },
    };
  });
}
